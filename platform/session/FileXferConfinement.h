// Keeps file transfers inside the instance's file-transfer directory.
//
// A transfer name is accepted when it is a relative path without empty, "."
// or ".." components, or an absolute path that lies below the transfer
// directory (as given or after resolving the directory's own symbolic
// links), which is then taken relative to it. The file is opened component by
// component with openat(2) and O_NOFOLLOW from the directory, so no symbolic
// link below the directory is ever followed: a link that would lead out of
// it (or anywhere) is refused. Files received are written to a temporary
// name in the target folder and renamed into place only when complete.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sys/OxExport.h"

namespace oxnet {

// Checks `name` against `directory`; on success writes the path relative to
// the directory into `*relative`. Returns kSessionOk or
// kSessionErrPathRefused (also for an empty directory or name).
OX_API uint32_t ConfineTransferName(const std::string& directory, const std::string& name,
                                    std::string* relative);

// Opens a regular file inside the directory for reading. kSessionOk with
// `*fd` set (the caller closes it), kSessionErrPathRefused (outside, a link,
// not a regular file) or kSessionErrFileIo (missing, unreadable).
OX_API uint32_t OpenTransferFileForRead(const std::string& directory, const std::string& name,
                                        int* fd, std::string* relative);

// Writes one received file inside the directory.
class OX_API TransferFileWriter {
 public:
  TransferFileWriter() = default;
  ~TransferFileWriter();  // removes an uncommitted temporary file
  TransferFileWriter(const TransferFileWriter&) = delete;
  TransferFileWriter& operator=(const TransferFileWriter&) = delete;

  // Creates the temporary file next to the target (the target's folder must
  // exist). Codes as OpenTransferFileForRead.
  uint32_t Open(const std::string& directory, const std::string& name, uint32_t mode);
  uint32_t Write(const void* data, size_t size);
  // Flushes and renames the file into place (replacing a file of that name,
  // never following a link there).
  uint32_t Commit();
  // Drops the temporary file.
  void Abort();

 private:
  int dirFd_ = -1;
  int fd_ = -1;
  std::string tempName_;
  std::string finalName_;
};

}  // namespace oxnet
