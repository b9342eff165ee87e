// Unpacking a downloaded package into a folder, through the ZIP reader of
// foundation/zip.
#pragma once
#include <string>

// True when every entry was extracted into the folder (created when missing):
// sub-folders are recreated and files of the same name replaced. An archive
// with a central directory declared larger than the reader takes, an entry
// whose data reach past its end, a hostile entry name, names that clash on
// Windows, a path too long for the Windows calls, an encrypted entry, an
// unsupported method or a declared total above the ZIP_LIMITE_BYTES
// setting, or a destination where
// an existing folder on an entry's way (the destination itself included) is
// a link, junction or mount point, is refused before anything is written.
// Each file is written under a temporary name beside its target and renamed
// into place only once its size and CRC-32 check out; entries extracted
// before a failing one stay.
//
// Nothing is written through a link made while the extraction runs: every
// folder and file is opened or created by its name in the handle of its
// parent folder, never by a path, from the destination down; a folder that
// stood already is checked on its handle not to be a link, junction or
// mount point, and the folders stay open until the end, so that no one can
// rename or delete them meanwhile (foundation/pastas_seguras.h). A link
// found so refuses the archive; the entries before it stay. Links above the
// destination are not looked at: for the installer those are
// C:\ProgramData and C:\, which only the system and administrators may
// change.
bool DesZiparArquivo(const std::wstring& zip, const std::wstring& pasta);
