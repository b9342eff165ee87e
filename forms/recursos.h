// Names of the resources that forms/recursos/recursos.rc embeds.
#pragma once

inline constexpr const wchar_t* RECURSO_PRIN_FUNDO = L"PRIN_FUNDO";
inline constexpr const wchar_t* RECURSO_PRIN_INSTALAR = L"PRIN_INSTALAR";
inline constexpr const wchar_t* RECURSO_PRIN_X = L"PRIN_X";
inline constexpr const wchar_t* RECURSO_MSG_FUNDO = L"MSG_FUNDO";
inline constexpr const wchar_t* RECURSO_MSG_OK = L"MSG_OK";
inline constexpr const wchar_t* RECURSO_MSG_SIM = L"MSG_SIM";
inline constexpr const wchar_t* RECURSO_MSG_NAO = L"MSG_NAO";
// The font, registered for this process alone at start-up, and its face.
inline constexpr const wchar_t* FONTE_DAS_JANELAS = L"Noto Sans";
inline constexpr const wchar_t* const RECURSOS_FONTES[] = {L"FONTE_NOTO_SANS", L"FONTE_NOTO_SANS_BOLD"};
inline constexpr int QUANTIDADE_FONTES = 2;
