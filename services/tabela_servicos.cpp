#include "tabela_servicos.h"

// Exactly TAMANHO_TABELA_SERVICOS rows, the count the lookup walks; executables are upper case
// because the lookup compares them without folding case.
const Linha_Servico TABELA_SERVICOS[TAMANHO_TABELA_SERVICOS] = {
    {L"MPYX.EXE", L"sePyx"},
    {L"QUZSRV.EXE", L"seQuz"},
    {L"QUDA.EXE", L"QUDAS"},
    {L"QUD.EXE", L"QUD1"},
    {L"QUDG.EXE", L"QUDGS"},
    {L"QUDS.EXE", L"QUDSB"},
    {L"QUDS7.EXE", L"quds7svc"},
    {L"QUDS6.EXE", L"quds6_srv"},
    {L"W32WYQS.EXE", L"W32WYQ"},
    {L"MFTPS.EXE", L"MFTPSRV"},
    {L"OVLSRV.EXE", L"seOvlSrv"},
    {L"ARQVSTSRV.EXE", L"MirelArquivista"},
    {L"ARQVSTSRV2.EXE", L"MirelArquivista2"},
    {L"ARQVSTSRV3.EXE", L"MirelArquivista3"},
    {L"PELMSERVER.EXE", L"srvPelm"},
    {L"QUOSRV.EXE", L"srvQuo"},
    {L"SENDA_SRV.EXE", L"srvSenda"},
    {L"FALOSRV.EXE", L"seFalo"},
    {L"GRUMO.EXE", L"srvGrumo"},
    {L"MIREL_COM.EXE", L"srvMirel_Com"},
    {L"AJUSTE_SRV.EXE", L"AjusteSrv"},
    {L"ZYBSRV.EXE", L"seZybServer"},
    {L"PORTIKSRV.EXE", L"sePortik"},
    {L"RECADO_SRV.EXE", L"recado"},
    {L"QEVTOZYB.EXE", L"seQevToZyb"},
    {L"DOMUSSRV.EXE", L"Domus_Srv"},
    {L"SINALPA.EXE", L"srvSinalPA"},
    {L"VERMIRELFTP.EXE", L"svcVerMFTP"},
    {L"MIRELFTP.EXE", L"svcMirelFTP"},
    {L"MIRELFTPS.EXE", L"MirelFTPSender"},
    {L"SINAL_SRV.EXE", L"srvSinal"},
    {L"VERBACKMFTP.EXE", L"svcVerBackMFTP"},
    {L"COPIASRV.EXE", L"CopSrv"},
    {L"MIRELCTI.EXE", L"srvMirelCTI"},
    {L"ESCOA_SRV.EXE", L"EscoaSrv"},
    {L"QUDDS.EXE", L"srvQUDDs"},
    {L"QUDDSV.EXE", L"srvQUDDsV"},
    {L"ATUALIZAEQO.EXE", L"srvAtualizaEqo"},
    {L"MIRELVDI.EXE", L"srvMirelVDI"},
    {L"SRVKOLOGIN.EXE", L"KoLoginService"},
    {L"SRVTELLURYVO.EXE", L"TellurYvoService"},
    {L"NEXCOM2.EXE", L"sNexcom"},
    {L"SRVVDIKOLOGIN.EXE", L"KoLoginVdiService"},
    {L"SRVVDITELLURYVO.EXE", L"TellurYvoVdiService"},
};

const Linha_Servico* Linha_Do_Executavel(const std::wstring& nome) {
  // Row 0 is matched by substring, so "OLDMPYX.EXE" or "MPYX.EXE.BAK" both give sePyx, and it is
  // tried before any exact row.
  if (nome.find(TABELA_SERVICOS[0].executavel) != std::wstring::npos) return &TABELA_SERVICOS[0];
  // Exact, case-sensitive: "QUDA.EXE" gives QUDAS, "quda.exe" gives nothing.
  for (int i = 1; i < TAMANHO_TABELA_SERVICOS; ++i)
    if (nome == TABELA_SERVICOS[i].executavel) return &TABELA_SERVICOS[i];
  return nullptr;
}
