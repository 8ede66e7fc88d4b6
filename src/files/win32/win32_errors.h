// Win32 error codes as the errno values the file layer reports. Any thread.
#pragma once

namespace spectro::win32 {

// The errno value for a GetLastError() code: ENOENT, EACCES, EEXIST, ENOSPC,
// EROFS, ENAMETOOLONG, EISDIR, EBUSY, EINVAL, else EIO.
int ErrnoFromWin32(unsigned long error);
// Sets errno from GetLastError(); returns -1 for the call that failed.
int FailWithLastError();

}  // namespace spectro::win32
