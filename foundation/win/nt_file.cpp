/*
 * Wraps NtCreateFile, NtQueryInformationFile, NtQueryDirectoryFile and NtSetInformationFile for
 * names relative to an open folder handle. open_below yields the handles that the other calls
 * take. entry_in opens its own listing handle on the parent, while rename_into and
 * delete_when_closed act on a handle opened earlier. Every call returns the raw NTSTATUS, which
 * win32_error maps to a Win32 code.
 */
#include "nt_file.h"

#include <cstring>
#include <vector>

#include "foundation/win/ntdll.h"

namespace win {
namespace {
constexpr Status SUCCESS = 0;
constexpr Status NAME_INVALID = static_cast<Status>(0xC0000033);

bool As_Name(const std::wstring& name, UNICODE_STRING& u) {
  // A UNICODE_STRING length is a USHORT count of bytes; 0x7FFF characters make 0xFFFE bytes, the
  // largest even value that fits.
  if (name.size() > 0x7FFF) return false;
  // The string borrows name's storage, so name must outlive every use of u.
  u.Buffer = const_cast<wchar_t*>(name.c_str());
  u.Length = u.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  return true;
}
}  // namespace

DWORD win32_error(Status status) { return RtlNtStatusToDosError(status); }

Status open_below(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
                  ULONG options, KernelHandle& handle, bool* created) {
  UNICODE_STRING u;
  if (!As_Name(name, u)) return NAME_INVALID;
  OBJECT_ATTRIBUTES a;
  InitializeObjectAttributes(&a, &u, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  // SYNCHRONIZE is required alongside FILE_SYNCHRONOUS_IO_NONALERT, which makes I/O on the handle
  // wait for completion.
  const Status s = NtCreateFile(&h, access | SYNCHRONIZE, &a, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                                disposition, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  // On failure the handle is reset to INVALID_HANDLE_VALUE rather than keeping a handle from an
  // earlier open.
  handle.reset(s == SUCCESS ? h : INVALID_HANDLE_VALUE);
  if (created) *created = s == SUCCESS && io.Information == FILE_CREATED;
  return s;
}

Status attributes_of(HANDLE handle, ULONG& attributes) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  IO_STATUS_BLOCK io{};
  const Status s = NtQueryInformationFile(handle, &io, &tag, sizeof tag, FileAttributeTagInformation);
  // Copied even when the query fails, in which case it is the zero from initialisation.
  attributes = tag.FileAttributes;
  return s;
}

Status id_of(HANDLE handle, LONGLONG& id) {
  FILE_INTERNAL_INFORMATION info{};
  IO_STATUS_BLOCK io{};
  const Status s = NtQueryInformationFile(handle, &io, &info, sizeof info, FileInternalInformation);
  // Same as above: a failed query leaves id 0.
  id = info.IndexNumber.QuadPart;
  return s;
}

Status entry_in(HANDLE parent, const std::wstring& name, DirectoryEntry& entry) {
  // A folder handle keeps the name of its first listing for every later one.
  KernelHandle listing;
  // An empty name relative to parent opens the parent folder itself, giving a fresh handle whose
  // listing state is its own.
  if (Status s = open_below(parent, L"", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            FILE_OPEN, FILE_DIRECTORY_FILE, listing);
      s != SUCCESS)
    return s;
  UNICODE_STRING u;
  if (!As_Name(name, u)) return NAME_INVALID;
  // One entry with a name of up to 255 characters.
  alignas(LARGE_INTEGER) unsigned char buffer[sizeof(FILE_ID_BOTH_DIR_INFORMATION) + 256 * sizeof(wchar_t)];
  IO_STATUS_BLOCK io{};
  const Status s = NtQueryDirectoryFile(listing.get(), nullptr, nullptr, nullptr, &io, buffer, sizeof buffer,
                                        FileIdBothDirectoryInformation, TRUE, &u, TRUE);
  if (s != SUCCESS) return s;
  FILE_ID_BOTH_DIR_INFORMATION info;
  // Copied out rather than cast, so only the fixed fields are read; the name that follows them is
  // not needed.
  std::memcpy(&info, buffer, sizeof info);
  entry.attributes = info.FileAttributes;
  entry.id = info.FileId.QuadPart;
  return SUCCESS;
}

Status rename_into(HANDLE file, HANDLE parent, const std::wstring& name, bool replace) {
  if (name.size() > 0x7FFF) return NAME_INVALID;
  const size_t bytes = name.size() * sizeof(wchar_t);
  // The name goes after the fixed part, with room for a terminating zero that FileNameLength does
  // not count.
  std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + bytes + sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = replace;
  info->RootDirectory = parent;
  info->FileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(info->FileName, name.data(), bytes);
  IO_STATUS_BLOCK io{};
  return NtSetInformationFile(file, &io, info, static_cast<ULONG>(buffer.size()), FileRenameInformation);
}

Status delete_when_closed(HANDLE file) {
  // Marks the file for deletion; it goes once every handle to it is closed.
  FILE_DISPOSITION_INFORMATION info{TRUE};
  IO_STATUS_BLOCK io{};
  return NtSetInformationFile(file, &io, &info, sizeof info, FileDispositionInformation);
}

}  // namespace win
