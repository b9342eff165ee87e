/* Public interface of the Cifrador encryption library (Cifrador64.dll,
 * Cifrador32.dll, and the native build). Every export has C linkage and an
 * undecorated name; the 32-bit build uses stdcall. Results of 0 or more are
 * success, negative results are error codes (aesErrorText gives the text). */
#ifndef CIFRADOR_H
#define CIFRADOR_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define AES_CALL __stdcall
#else
#define AES_CALL
#endif

#if defined(CIFRADOR_BUILD)
#if defined(_WIN32)
#define AES_API __declspec(dllexport)
#else
#define AES_API __attribute__((visibility("default")))
#endif
#else
#define AES_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define AES_CONTROL_BLOCK_SIZE 284

#define AES_DEFAULT_CONTROL "*"
#define AES_ATTACH_PKCS7 1
#define AES_ECB_MODE 0
#define AES_CBC_MODE 2
#define AES_ENCRYPT 0
#define AES_DECRYPT 4
#define AES_GET_VERSION 101
#define AES_GET_CONTROL_SIZE 102
#define AES_GET_MARKED_VERSION 103
#define AES_GET_MARKED_BUILD 104
#define AES_NIBBLE_METHOD 0
#define AES_SHA256_METHOD 1
#define AES_PAD_ZERO 6
#define AES_PAD_SPACE 7
#define AES_PAD_RANDOM 8
#define AES_PAD_PKCS7 9

#define AES_ATTACH_OK 999

/* Error codes, as aesErrorText names them. Beyond their plain meaning:
 * AES_ERR_KEY_DATA      aesInitAES with a NULL KeyBuf; aesXorBits with an XorLen below 1.
 * AES_ERR_CIPHER_STATE  also aesDecryptBlocks with a block initialised for encryption.
 * AES_ERR_BLOCK_LENGTH  a negative length (block exports, aesEncryptWrite, aesSha256Data,
 *                       aesPadBuffer), a DataLen past 268435440 for the block exports, a
 *                       file too large for a 32-bit result, a header pad count larger
 *                       than the decrypted last run, an aesByteToHex count past 2^30,
 *                       aesEncryptWrite with a NULL Data that has bytes or padding to hold.
 * AES_ERR_BUFFER_SMALL  also aesErrorText with a BufLen below 1 (nothing is written) and
 *                       aesReadDecrypt with a negative BufLen. */
#define AES_ERR_NOT_MULTIPLE_16 (-2)
#define AES_ERR_KEY_DIRECTION (-3)
#define AES_ERR_KEY_DATA (-4)
#define AES_ERR_CIPHER_MODE (-5)
#define AES_ERR_CIPHER_STATE (-6)
#define AES_ERR_BLOCK_LENGTH (-7)
#define AES_ERR_NOT_INITIALIZED (-8)
#define AES_ERR_CORRUPTED (-9)
#define AES_ERR_INTERNAL (-10)
#define AES_ERR_PASS_PHRASE (-11)
#define AES_ERR_OPEN_FILE (-12)
#define AES_ERR_CREATE_FILE (-13)
#define AES_ERR_READ_FILE (-14)
#define AES_ERR_WRITE_FILE (-15)
#define AES_ERR_PAD_CHOICE (-16)
#define AES_ERR_HEX_DIGIT (-17)
#define AES_ERR_NIBBLE_DIGIT (-18)
#define AES_ERR_NOT_ATTACHED (-19)
#define AES_ERR_KEY_METHOD (-21)
#define AES_ERR_BUFFER_SMALL (-22)
#define AES_ERR_BUFFER_64K (-23)
#define AES_ERR_PKCS7_PADDING (-24)

/* Every export, once: X(name, parameters). The declarations and the
 * function-pointer types below, the test binder, the installer's binding
 * table and the export check of the built libraries all come from this list.
 * Every export returns int32_t.
 * Control: NULL or AES_DEFAULT_CONTROL for the library's own block, else a
 * caller's block of AES_CONTROL_BLOCK_SIZE bytes. */
#define CIFRADOR_EXPORTS(X) \
  X(aesAttach, (int32_t Flags)) \
  X(aesInitAES, (const unsigned char* KeyBuf, const unsigned char* Vector, int32_t Mode, \
                 int32_t Direction, void* Control)) \
  X(aesVerifyControl, (void* Control)) \
  X(aesEncryptBlocks, (void* Control, const unsigned char* Data, int32_t DataLen, unsigned char* Buffer)) \
  X(aesDecryptBlocks, (void* Control, const unsigned char* Data, int32_t DataLen, unsigned char* Buffer)) \
  X(aesEncryptFile, (void* Control, const char* InputFile, const char* OutputFile)) \
  X(aesDecryptFile, (void* Control, const char* InputFile, const char* OutputFile)) \
  X(aesEncryptWrite, (void* Control, const unsigned char* Data, int32_t DataLen, const char* OutputFile)) \
  X(aesReadDecrypt, (void* Control, const char* InputFile, unsigned char* Buffer, int32_t BufLen)) \
  X(aesSha256, (const char* DataPtr, unsigned char* Hash)) \
  X(aesSha256Data, (const unsigned char* DataPtr, int32_t DataLen, unsigned char* Hash)) \
  X(aesSha256File, (const char* FileName, unsigned char* Hash)) \
  X(aesMakeUserKey, (const char* UserPhrase, unsigned char* KeyBuffer, int32_t Flags)) \
  X(aesByteToHex, (const unsigned char* Buffer, int32_t BufLen, char* HexBuf)) \
  X(aesHexToByte, (const char* HexBuf, int32_t HexBytes, unsigned char* ByteBuf)) \
  X(aesPadBuffer, (unsigned char* Ptr, int32_t BufLen, int32_t PadControl)) \
  X(aesMakeRandom, (unsigned char* Buffer, int32_t BufSize)) \
  X(aesXorBits, (const unsigned char* XorBuf, int32_t XorLen, const unsigned char* InBuf, \
                 unsigned char* OutBuf, int32_t BufLen)) \
  X(aesErrorText, (int32_t ErrCode, char* Buffer, int32_t BufLen)) \
  X(aesGetInteger, (void* Control, int32_t ParamName)) \
  X(aesSleep, (int32_t MilliSecs))

/* The exports, and for callers that bind them by name, their pointer types
 * (aesAttach_fn, ...). */
#define AES_DECLARE_EXPORT(name, parameters) \
  AES_API int32_t AES_CALL name parameters; \
  typedef int32_t(AES_CALL* name##_fn) parameters;
CIFRADOR_EXPORTS(AES_DECLARE_EXPORT)
#undef AES_DECLARE_EXPORT

#ifdef __cplusplus
}
#endif

#endif
