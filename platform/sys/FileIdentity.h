// What a file was when it was read: the caches that keep what they read from
// a file use it again only while a stat of the path shows all of this, that
// is the same file with the same size, owner, mode and times.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>

namespace oxfile {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  timespec modified{};
  timespec changed{};

  static FileIdentity Of(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mode = st.st_mode;
    id.owner = st.st_uid;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
  }

  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && mode == o.mode &&
           owner == o.owner && SameTime(modified, o.modified) && SameTime(changed, o.changed);
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }

 private:
  static bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

}  // namespace oxfile
