#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>
#include <vector>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "TestFiles.h"
#include "WriterProcess.h"

using namespace platform;

// Large files are written in pieces; what lands is exactly what was written,
// with the permissions of the file it replaced.
TEST(AtomicFile, PiecesWrittenLandWholeUnderTheName) {
  TempDir dir;
  const std::string f = dir.Path() + "/out.stl";
  WriteText(f, "old");
  ASSERT_EQ(::chmod(f.c_str(), 0640), 0);
  std::string expected;
  {
    AtomicFile file(f);
    for (int k = 0; k < 20; ++k) {
      const std::string piece(size_t{1} << 20, static_cast<char>('a' + k));
      ASSERT_TRUE(file.Write(piece));
      expected += piece;
      if (k == 0) {
        EXPECT_EQ(ReadText(f), "old"); // not yet in place
      }
    }
    ASSERT_TRUE(file.Commit()) << file.Reason();
    EXPECT_TRUE(file.Reason().empty());
  }
  EXPECT_TRUE(ReadText(f) == expected);
  struct stat st {};
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"out.stl"});
}

// A write past the file-size limit (as on a full disk), a file never
// committed, and a folder that does not exist: the earlier file stays as it
// was, no temporary file is left, and the reason is the system's.
TEST(AtomicFile, FailureLeavesTheEarlierFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string f = dir.Path() + "/keep.stl";
  WriteText(f, "earlier");
  {
    FileSizeLimit limit(4096);
    AtomicFile file(f);
    EXPECT_FALSE(file.Write(std::string(8192, 'x')));
    EXPECT_FALSE(file.Write("more")); // nothing after a failure
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.Reason(), std::strerror(EFBIG));
  }
  EXPECT_EQ(ReadText(f), "earlier");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"keep.stl"});
  {
    AtomicFile abandoned(f);
    ASSERT_TRUE(abandoned.Write("half"));
  }
  EXPECT_EQ(ReadText(f), "earlier");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"keep.stl"});

  std::string reason;
  EXPECT_FALSE(WriteFileAtomically(dir.Path() + "/missing/keep.stl", "x", &reason));
  EXPECT_EQ(reason, std::strerror(ENOENT));
}

// A rename would put a regular file in place of a pipe or a device, or fail
// on a folder: those are refused with a reason. A link stays a link and the
// file it leads to is replaced.
TEST(AtomicFile, OnlyRegularFilesAreReplacedAndLinksAreKept) {
  TempDir dir;
  const std::string pipe = dir.Path() + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = dir.Path() + "/folder";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  for (const std::string& target : {pipe, folder}) {
    std::string reason;
    EXPECT_FALSE(WriteFileAtomically(target, "x", &reason)) << target;
    EXPECT_FALSE(reason.empty()) << target;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  const std::string real = dir.Path() + "/real.stl";
  const std::string link = dir.Path() + "/link.stl";
  WriteText(real, "old");
  std::filesystem::create_symlink("real.stl", link);
  ASSERT_TRUE(WriteFileAtomically(link, "new"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadText(real), "new");
  EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{"folder", "link.stl", "pipe", "real.stl"}));
}

// A save that writes what the file already holds writes nothing: no
// temporary file, no rename, the time unchanged, and it succeeds where no
// write could (tests run as root, whom a read-only folder does not stop, so
// a file-size limit stands in for it: it fails every write for root too).
TEST(AtomicFile, SavingTheBytesAlreadyThereWritesNothing) {
  TempDir dir;
  const std::string f = dir.Path() + "/profile.ini";
  const std::string bytes = "[MAN_PALNE]\ndef_pts_num=0\n";
  WriteText(f, bytes);
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), old, 0), 0);
  struct stat before {};
  ASSERT_EQ(::stat(f.c_str(), &before), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  {
    FileSizeLimit limit(1);
    std::string reason;
    EXPECT_TRUE(WriteFileAtomically(f, bytes, &reason)) << reason;
    // Other bytes, even of the same length, must still be written (and the
    // limit stops them).
    std::string other = bytes;
    other.back() = ' ';
    EXPECT_FALSE(WriteFileAtomically(f, other, &reason));
    EXPECT_FALSE(WriteFileAtomically(f, bytes + "x", &reason));
  }
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  struct stat after {};
  ASSERT_EQ(::stat(f.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(ReadText(f), bytes);
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"profile.ini"});
}

// A writer killed part-way leaves its temporary file; the cleaner removes it
// and nothing else: not the file a running writer (another process, or this
// one) still holds, not files of any other name, nor a folder, a link or a
// pipe under such a name.
TEST(AtomicFile, OnlyTheTemporaryFilesOfGoneWritersAreRemoved) {
  TempDir dir;
  const std::string f = dir.Path() + "/guide.stl";
  WriteText(f, "earlier");
  const std::vector<std::string> others = {".trelvan-tmp-ab12C",  ".trelvan-tmp-ab12CDE", ".trelvan-tmp-ab_12C",
                                           ".trelvan-tmp-ab12C.", "trelvan-tmp-ab12CD",   ".Trelvan-tmp-ab12CD",
                                           ".tmp-ab12CD",         ".trelvan-tmp-",        "x.trelvan-tmp-ab12CD",
                                           ".trelvan-tmp-ab12CD~"};
  for (const std::string& name : others) WriteText(dir.Path() + "/" + name, "another program's");
  ASSERT_EQ(::mkdir((dir.Path() + "/.trelvan-tmp-folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir.Path() + "/.trelvan-tmp-fifo00").c_str(), 0600), 0);
  std::filesystem::create_symlink("guide.stl", dir.Path() + "/.trelvan-tmp-link00");
  const std::vector<std::string> kept = FileNames(dir.Path());

  std::vector<std::string> withWriters;
  {
    WriterProcess killed(f, size_t{3} << 20, WriterProcess::End::Killed);
    WriterProcess running(f, 4096, WriterProcess::End::StaysAlive);
    AtomicFile here(f);
    ASSERT_TRUE(here.Write("half"));
    withWriters = FileNames(dir.Path());
    ASSERT_EQ(withWriters.size(), kept.size() + 3);
    for (const std::string& name : withWriters) {
      if (!std::binary_search(kept.begin(), kept.end(), name)) {
        EXPECT_TRUE(IsAtomicFileTemporaryName(name)) << name;
      }
    }

    EXPECT_EQ(RemoveAbandonedTemporaryFiles(dir.Path()), 1);
    EXPECT_EQ(FileNames(dir.Path()).size(), kept.size() + 2);
    EXPECT_EQ(RemoveAbandonedTemporaryFiles(dir.Path() + "/"), 0);
    // The writers that still run are not disturbed.
    ASSERT_TRUE(here.Write("rest"));
    ASSERT_TRUE(here.Commit()) << here.Reason();
  }
  EXPECT_EQ(ReadText(f), "halfrest");
  // The running process is killed too when its object goes: its file is left.
  EXPECT_EQ(FileNames(dir.Path()).size(), kept.size() + 1);
  EXPECT_EQ(RemoveAbandonedTemporaryFiles(dir.Path()), 1);
  EXPECT_EQ(FileNames(dir.Path()), kept);
  for (const std::string& name : others) EXPECT_EQ(ReadText(dir.Path() + "/" + name), "another program's") << name;
  EXPECT_EQ(RemoveAbandonedTemporaryFiles(dir.Path() + "/missing"), 0);
}

// In a case folder shared by several users, a leftover of another user is
// not ours to remove, gone writer or not; the running user's own go.
TEST(AtomicFile, TheTemporaryFilesOfOtherUsersAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user here";
  TempDir dir;
  const std::string mine = dir.Path() + "/.trelvan-tmp-mine00";
  const std::string theirs = dir.Path() + "/.trelvan-tmp-their0";
  const std::string theirGroup = dir.Path() + "/.trelvan-tmp-group0";
  WriteText(mine, "mine");
  WriteText(theirs, "another user's");
  WriteText(theirGroup, "mine, in another group");
  constexpr uid_t kNobody = 65534;
  ASSERT_EQ(::chown(theirs.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
  ASSERT_EQ(::chown(theirGroup.c_str(), ::geteuid(), kNobody), 0) << std::strerror(errno);

  EXPECT_EQ(RemoveAbandonedTemporaryFiles(dir.Path()), 2);
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{".trelvan-tmp-their0"});
  EXPECT_EQ(ReadText(theirs), "another user's");
}

// Cleaners running while saves are made never take a file from its writer,
// however many run and however often: every save succeeds, and a temporary
// file is never seen under its name before its writer holds it.
TEST(AtomicFile, SavesSucceedWhileCleanersRun) {
  TempDir dir;
  const std::string f = dir.Path() + "/profile.ini";
  std::atomic<bool> saving{true};
  std::atomic<int> unheld{0};
  std::vector<std::thread> cleaners;
  for (int k = 0; k < 4; ++k)
    cleaners.emplace_back([&] {
      while (saving) RemoveAbandonedTemporaryFiles(dir.Path());
    });
  // A watcher that tries the cleaner's lock on every temporary name it sees.
  cleaners.emplace_back([&] {
    while (saving)
      for (const std::string& name : FileNames(dir.Path())) {
        if (!IsAtomicFileTemporaryName(name)) continue;
        const int fd = ::open((dir.Path() + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue; // already renamed
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
          // Taken: its writer did not hold it, unless the file was already
          // renamed into place.
          struct stat opened {};
          struct stat named {};
          if (::fstat(fd, &opened) == 0 && ::stat((dir.Path() + "/" + name).c_str(), &named) == 0 &&
              opened.st_ino == named.st_ino)
            ++unheld;
        }
        ::close(fd);
      }
  });
  int failures = 0;
  std::string reason;
  constexpr int kSaves = 500;
  for (int k = 0; k < kSaves; ++k) failures += !WriteFileAtomically(f, "save " + std::to_string(k) + "\n", &reason);
  saving = false;
  for (std::thread& t : cleaners) t.join();
  EXPECT_EQ(failures, 0) << reason;
  EXPECT_EQ(unheld, 0);
  EXPECT_EQ(ReadText(f), "save " + std::to_string(kSaves - 1) + "\n");
  EXPECT_EQ(FileNames(dir.Path()), std::vector<std::string>{"profile.ini"});
}
