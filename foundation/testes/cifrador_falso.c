/* A stand-in for the encryption library with the same exports, for the
 * wrapper's failure paths that the real library never takes: the export named
 * in the environment variable CIFRADOR_FALSO_FALHA answers -1, every other
 * one 0. Built once more without aesSha256File, as a library that lacks an
 * export. */
#define CIFRADOR_BUILD
#include <string.h>
#include <windows.h>

#include "cipher/cifrador.h"

static int32_t resposta(const char* nome) {
  char f[64];
  DWORD n = GetEnvironmentVariableA("CIFRADOR_FALSO_FALHA", f, sizeof f);
  return n > 0 && n < sizeof f && strcmp(f, nome) == 0 ? -1 : 0;
}

int32_t AES_CALL aesAttach(int32_t Flags) { (void)Flags; return resposta("aesAttach"); }
int32_t AES_CALL aesInitAES(const unsigned char* KeyBuf, const unsigned char* Vector, int32_t Mode,
                            int32_t Direction, void* Control) {
  (void)KeyBuf; (void)Vector; (void)Mode; (void)Direction; (void)Control;
  return resposta("aesInitAES");
}
int32_t AES_CALL aesVerifyControl(void* Control) { (void)Control; return resposta("aesVerifyControl"); }
int32_t AES_CALL aesEncryptBlocks(void* Control, const unsigned char* Data, int32_t DataLen, unsigned char* Buffer) {
  (void)Control; (void)Data; (void)DataLen; (void)Buffer;
  return resposta("aesEncryptBlocks");
}
int32_t AES_CALL aesDecryptBlocks(void* Control, const unsigned char* Data, int32_t DataLen, unsigned char* Buffer) {
  (void)Control; (void)Data; (void)DataLen; (void)Buffer;
  return resposta("aesDecryptBlocks");
}
int32_t AES_CALL aesEncryptFile(void* Control, const char* InputFile, const char* OutputFile) {
  (void)Control; (void)InputFile; (void)OutputFile;
  return resposta("aesEncryptFile");
}
int32_t AES_CALL aesDecryptFile(void* Control, const char* InputFile, const char* OutputFile) {
  (void)Control; (void)InputFile; (void)OutputFile;
  return resposta("aesDecryptFile");
}
int32_t AES_CALL aesEncryptWrite(void* Control, const unsigned char* Data, int32_t DataLen, const char* OutputFile) {
  (void)Control; (void)Data; (void)DataLen; (void)OutputFile;
  return resposta("aesEncryptWrite");
}
int32_t AES_CALL aesReadDecrypt(void* Control, const char* InputFile, unsigned char* Buffer, int32_t BufLen) {
  (void)Control; (void)InputFile; (void)Buffer; (void)BufLen;
  return resposta("aesReadDecrypt");
}
int32_t AES_CALL aesSha256(const char* DataPtr, unsigned char* Hash) {
  (void)DataPtr; (void)Hash;
  return resposta("aesSha256");
}
int32_t AES_CALL aesSha256Data(const unsigned char* DataPtr, int32_t DataLen, unsigned char* Hash) {
  (void)DataPtr; (void)DataLen; (void)Hash;
  return resposta("aesSha256Data");
}
#ifndef SEM_SHA256FILE
int32_t AES_CALL aesSha256File(const char* FileName, unsigned char* Hash) {
  (void)FileName; (void)Hash;
  return resposta("aesSha256File");
}
#endif
int32_t AES_CALL aesMakeUserKey(const char* UserPhrase, unsigned char* KeyBuffer, int32_t Flags) {
  (void)UserPhrase; (void)KeyBuffer; (void)Flags;
  return resposta("aesMakeUserKey");
}
int32_t AES_CALL aesByteToHex(const unsigned char* Buffer, int32_t BufLen, char* HexBuf) {
  (void)Buffer; (void)BufLen; (void)HexBuf;
  return resposta("aesByteToHex");
}
int32_t AES_CALL aesHexToByte(const char* HexBuf, int32_t HexBytes, unsigned char* ByteBuf) {
  (void)HexBuf; (void)HexBytes; (void)ByteBuf;
  return resposta("aesHexToByte");
}
int32_t AES_CALL aesPadBuffer(unsigned char* Ptr, int32_t BufLen, int32_t PadControl) {
  (void)Ptr; (void)BufLen; (void)PadControl;
  return resposta("aesPadBuffer");
}
int32_t AES_CALL aesMakeRandom(unsigned char* Buffer, int32_t BufSize) {
  (void)Buffer; (void)BufSize;
  return resposta("aesMakeRandom");
}
int32_t AES_CALL aesXorBits(const unsigned char* XorBuf, int32_t XorLen, const unsigned char* InBuf,
                            unsigned char* OutBuf, int32_t BufLen) {
  (void)XorBuf; (void)XorLen; (void)InBuf; (void)OutBuf; (void)BufLen;
  return resposta("aesXorBits");
}
int32_t AES_CALL aesErrorText(int32_t ErrCode, char* Buffer, int32_t BufLen) {
  (void)ErrCode; (void)Buffer; (void)BufLen;
  return resposta("aesErrorText");
}
int32_t AES_CALL aesGetInteger(void* Control, int32_t ParamName) {
  (void)Control; (void)ParamName;
  return resposta("aesGetInteger");
}
int32_t AES_CALL aesSleep(int32_t MilliSecs) { (void)MilliSecs; return resposta("aesSleep"); }
