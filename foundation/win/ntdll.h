// The ntdll exports this code calls that MinGW's winternl.h leaves
// undeclared (the rest come from there).
#pragma once
#include <windows.h>
#include <winternl.h>

extern "C" {
NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE folder, HANDLE event, PIO_APC_ROUTINE apc, PVOID apc_context,
                                    PIO_STATUS_BLOCK status, PVOID buffer, ULONG length,
                                    FILE_INFORMATION_CLASS kind, BOOLEAN one_entry, PUNICODE_STRING name,
                                    BOOLEAN from_start);
}
