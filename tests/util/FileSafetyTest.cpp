/*
 * Tests for the file layer. They cover telling what a path is, reading under a size cap, and
 * replacing files so that a failure leaves the old content. They also cover writing several files
 * all or nothing, locking a file across a read and its write-back, and choosing a fresh numbered
 * name. Checks that need root, another user, a full disk or a read-only file system run in a
 * forked child and report through its exit code; kSkipped becomes a test skip. Many tests end by
 * listing the folder with FileNames to show no temporary file was left behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "TestSupport.h"
#include "util/FileSafety.h"
#include "util/TextUtil.h"

using namespace testsupport;

namespace {

// Exit code for a child that could not set up its conditions. Otherwise a child returns 0 for a
// pass, or the small number of the check that failed.
constexpr int kSkipped = 77;

// A stat failure is ignored and leaves the zeroed struct, so a missing path reads as mode 0 and
// inode 0.
struct stat StatOf(const std::string& path) {
    struct stat status = {};
    stat(path.c_str(), &status);
    return status;
}

mode_t ModeOf(const std::string& path) {
    // 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the file type, so
    // a mode such as 04750 compares directly.
    return StatOf(path).st_mode & 07777;
}

// lstat examines the link itself rather than its target.
bool IsLink(const std::string& path) {
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Runs `body` in a child process and returns its exit code, or -signal when a signal
// ended it. The body's checks report through the code: 0 passes.
int InChild(const std::function<int()>& body) {
    const pid_t child = fork();
    // _exit skips atexit handlers and stdio flushing. The child therefore neither runs the test
    // framework's exit work nor flushes buffers it copied from the parent.
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // A signal is returned negated, so it cannot be mistaken for a check number.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// The same, with `folder` mounted as a private tmpfs of `options` that only the child
// sees: a full disk and a read-only file system are made without touching the machine.
// kSkipped when this process may not make mounts.
int OnPrivateTmpfs(const std::string& folder, const char* options,
                   const std::function<int()>& body) {
    return InChild([&] {
        // A new mount namespace, so the child's mounts stay out of every other process's view.
        if (unshare(CLONE_NEWNS) != 0) return kSkipped;
        // Marking every mount private stops the tmpfs below from propagating back into the
        // parent's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kSkipped;
        // options such as size=64k set how small the file system is.
        if (mount("vorlax-test", folder.c_str(), "tmpfs", 0, options) != 0) return kSkipped;
        return body();
    });
}

// A user who owns nothing here, for the permission rules that root bypasses.
int AsNobody(const std::function<int()>& body) {
    return InChild([&] {
        // setgid comes first, because once the user id is dropped the process may no longer change
        // its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) return kSkipped;
        return body();
    });
}

std::string Repeated(char c, std::size_t count) {
    return std::string(count, c);
}

}  // namespace

// InspectPath follows a link to its target but reports dangling and looping links alike, and a
// mode-0 file is still regular. OutputNeedsOverwrite wants consent for regular files, folders and
// dangling links, but not for missing paths or special files such as a FIFO or /dev/null.
TEST(InspectPath, DecidesWithoutOpening) {
    TempDir dir;
    WriteFile(dir.File("file"), "x");
    std::filesystem::create_directory(dir.path() / "folder");
    ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
    symlink("file", dir.File("link").c_str());
    symlink("nowhere", dir.File("dangling").c_str());
    symlink("loop", dir.File("loop").c_str());
    chmod(dir.File("file").c_str(), 0);
    const struct {
        std::string path;
        PathKind kind;
        bool needsOverwrite;
    } cases[] = {
        {dir.File("missing"), PathKind::kMissing, false},
        {dir.File("file"), PathKind::kRegular, true},  // unreadable, still there
        {dir.File("folder"), PathKind::kDirectory, true},
        {dir.File("fifo"), PathKind::kSpecial, false},  // opening it would wait for a writer
        {"/dev/null", PathKind::kSpecial, false},
        {dir.File("link"), PathKind::kRegular, true},
        {dir.File("dangling"), PathKind::kDanglingLink, true},
        {dir.File("loop"), PathKind::kDanglingLink, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InspectPath(c.path), c.kind) << c.path;
        EXPECT_EQ(OutputNeedsOverwrite(c.path), c.needsOverwrite) << c.path;
    }
}

// Device and inode decide. /./, /sub/../, a doubled slash, a hard link and a symlink all match,
// while an identical copy does not. A missing path matches nothing, itself included.
TEST(SameFileOnDisk, ComparesDeviceAndInodeWhateverTheSpelling) {
    TempDir dir;
    WriteFile(dir.File("a.txt"), "same");
    WriteFile(dir.File("copy.txt"), "same");
    std::filesystem::create_directory(dir.path() / "sub");
    link(dir.File("a.txt").c_str(), dir.File("hard.txt").c_str());
    symlink("a.txt", dir.File("soft.txt").c_str());
    const std::string a = dir.File("a.txt");
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {a, true},
        {dir.path().string() + "/./a.txt", true},
        {dir.path().string() + "/sub/../a.txt", true},
        {dir.path().string() + "//a.txt", true},
        {dir.File("hard.txt"), true},
        {dir.File("soft.txt"), true},
        {dir.File("copy.txt"), false},
        {dir.File("missing.txt"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(SameFileOnDisk(a, c.other), c.same) << c.other;
    EXPECT_FALSE(SameFileOnDisk(dir.File("missing.txt"), dir.File("missing.txt")));
}

// Links are followed through chains. Relative targets are read against the link's folder, absolute
// ones are kept, and the final target need not exist. A loop gives an empty string.
TEST(ResolveWriteTarget, FollowsLinksEvenToAMissingTarget) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    symlink("real/s.txt", dir.File("link.txt").c_str());
    symlink("link.txt", dir.File("chain.txt").c_str());
    symlink(dir.File("real/abs.txt").c_str(), dir.File("abs.txt").c_str());
    symlink("loop", dir.File("loop").c_str());
    EXPECT_EQ(ResolveWriteTarget(dir.File("plain.txt")), dir.File("plain.txt"));
    EXPECT_EQ(ResolveWriteTarget(dir.File("link.txt")), dir.File("real/s.txt"));
    EXPECT_EQ(ResolveWriteTarget(dir.File("chain.txt")), dir.File("real/s.txt"));
    EXPECT_EQ(ResolveWriteTarget(dir.File("abs.txt")), dir.File("real/abs.txt"));
    EXPECT_EQ(ResolveWriteTarget(dir.File("loop")), "");
}

// The limit is inclusive: ten bytes pass a limit of 10 and fail at 9. out is set to empty on every
// failure, replacing stale. /dev/zero shows that an endless source stops at the limit.
TEST(ReadWholeFile, RefusesWhatCannotBeReadAndStopsAtTheLimit) {
    TempDir dir;
    WriteFile(dir.File("small.txt"), "0123456789");
    std::filesystem::create_directory(dir.path() / "folder");
    const struct {
        std::string path;
        std::size_t limit;
        FileResult result;
        std::string content;
    } cases[] = {
        {dir.File("small.txt"), 10, FileResult::kOk, "0123456789"},
        {dir.File("small.txt"), 9, FileResult::kTooLarge, ""},
        {dir.File("missing.txt"), 100, FileResult::kCannotRead, ""},
        {dir.File("folder"), 100, FileResult::kCannotRead, ""},
        {"/proc/self/mem", 100, FileResult::kCannotRead, ""},
        {"/dev/zero", 1 << 20, FileResult::kTooLarge, ""},
        {"/dev/null", 100, FileResult::kOk, ""},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(ReadWholeFile(c.path, out, c.limit), c.result) << c.path;
        EXPECT_EQ(out, c.content) << c.path;
    }
}

// A FIFO has no size to check in advance, so the cap is met while reading. 1000 bytes come back
// whole, while 300000 give kTooLarge with out empty.
TEST(ReadWholeFile, ReadsAFifoUpToTheLimit) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::size_t sent : {std::size_t{1000}, std::size_t{300000}}) {
        std::thread writer([&] {
            // SIGPIPE is blocked in the writer thread, so a reader that closes early makes write
            // fail instead of ending the test process.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            // Opening for writing waits until ReadWholeFile opens the read end.
            const int fd = open(fifo.c_str(), O_WRONLY);
            const std::string data = Repeated('x', sent);
            if (write(fd, data.data(), data.size()) < 0) {
                // The reader stopped at its limit and closed its end.
            }
            close(fd);
        });
        std::string out;
        const FileResult result = ReadWholeFile(fifo, out, 100000);
        writer.join();
        EXPECT_EQ(result, sent <= 100000 ? FileResult::kOk : FileResult::kTooLarge) << sent;
        EXPECT_EQ(out.size(), sent <= 100000 ? sent : 0) << sent;
    }
}

// With umask 022 a new file comes out as 0644, and the folder holds only the target, with no
// temporary.
TEST(WriteFileSafely, WritesANewFileWithTheUsualPermissions) {
    TempDir dir;
    const std::string path = dir.File("new.mid");
    // umask returns the previous mask, which is restored right after the write.
    const mode_t mask = umask(022);
    const WriteReport report = WriteFileSafely(path, "content");
    umask(mask);
    EXPECT_EQ(report.result, FileResult::kOk);
    EXPECT_EQ(ReadFile(path), "content");
    EXPECT_EQ(ModeOf(path), 0644u);
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"new.mid"}));
}

// Each replacement keeps the old file's mode but gets a new inode, which shows the file was
// swapped in by rename.
TEST(WriteFileSafely, AReplacedFileKeepsItsMode) {
    TempDir dir;
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0444}}) {
        // Only root may write a file without a write bit.
        if (mode == 0444 && geteuid() != 0) continue;
        const std::string path = dir.File("song.txt");
        WriteFile(path, "old");
        chmod(path.c_str(), mode);
        const ino_t before = StatOf(path).st_ino;
        EXPECT_EQ(WriteFileSafely(path, "new").result, FileResult::kOk) << std::oct << mode;
        EXPECT_EQ(ReadFile(path), "new");
        EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
        EXPECT_NE(StatOf(path).st_ino, before) << "replaced by a rename, not rewritten";
        // Removed before the next mode, so each round starts from a fresh file and the final
        // listing proves nothing else was left.
        unlink(path.c_str());
    }
    EXPECT_TRUE(FileNames(dir).empty());
}

// Run as root, replacing a file that belongs to another user keeps its owner, its group and its
// setuid bit.
TEST(WriteFileSafely, AsRootAReplacedFileKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    TempDir dir;
    const std::string path = dir.File("theirs.txt");
    WriteFile(path, "old");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 04750), 0);
    EXPECT_EQ(WriteFileSafely(path, "new").result, FileResult::kOk);
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(StatOf(path).st_uid, 65534u);
    EXPECT_EQ(StatOf(path).st_gid, 65534u);
    EXPECT_EQ(ModeOf(path), 04750u);
}

// With a second hard link, a rename would separate the two names, so the same inode is rewritten.
// Both names read the new text, nothing of the longer old text remains after it, and the link
// count stays 2.
TEST(WriteFileSafely, AFileWithHardLinksIsRewrittenInPlace) {
    TempDir dir;
    const std::string path = dir.File("song.txt");
    WriteFile(path, "a longer old content");
    ASSERT_EQ(link(path.c_str(), dir.File("other-name.txt").c_str()), 0);
    const ino_t inode = StatOf(path).st_ino;
    EXPECT_EQ(WriteFileSafely(path, "short").result, FileResult::kOk);
    EXPECT_EQ(ReadFile(path), "short");
    EXPECT_EQ(ReadFile(dir.File("other-name.txt")), "short");
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(StatOf(path).st_nlink, 2u);
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt", "other-name.txt"}));
}

// Both links stay links, and the writes land on their targets. The existing target keeps mode
// 0640, and the dangling link's target is created. FileNames lists only the folder's own entries,
// so real stands for the subfolder.
TEST(WriteFileSafely, WritesThroughSymbolicLinks) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    WriteFile(dir.File("real/s.txt"), "old");
    chmod(dir.File("real/s.txt").c_str(), 0640);
    symlink("real/s.txt", dir.File("link.txt").c_str());
    symlink("real/later.txt", dir.File("dangling.txt").c_str());
    for (const char* name : {"link.txt", "dangling.txt"}) {
        EXPECT_EQ(WriteFileSafely(dir.File(name), name).result, FileResult::kOk) << name;
        EXPECT_TRUE(IsLink(dir.File(name))) << name << " stays a link";
    }
    EXPECT_EQ(ReadFile(dir.File("real/s.txt")), "link.txt");
    EXPECT_EQ(ModeOf(dir.File("real/s.txt")), 0640u);
    EXPECT_EQ(ReadFile(dir.File("real/later.txt")), "dangling.txt");
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"real", "link.txt", "dangling.txt"}));
}

// A FIFO and devices are written in place, with no temporary beside them. /dev/full fails and puts
// its path in failedPath.
TEST(WriteFileSafely, WritesFifosAndDevicesDirectly) {
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // The reader opens the read end, which lets the write's open go ahead.
    std::thread reader([&] { ReadWholeFile(fifo, received); });
    EXPECT_EQ(WriteFileSafely(fifo, "through the pipe").result, FileResult::kOk);
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_EQ(InspectPath(fifo), PathKind::kSpecial);
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"fifo"}));

    EXPECT_EQ(WriteFileSafely("/dev/null", "gone").result, FileResult::kOk);
    EXPECT_EQ(InspectPath("/dev/null"), PathKind::kSpecial);
    const WriteReport full = WriteFileSafely("/dev/full", "no room");
    EXPECT_EQ(full.result, FileResult::kCannotWrite);
    EXPECT_EQ(full.failedPath, "/dev/full");
}

// A folder, a looping link, a missing parent folder and a 256-byte name are each refused by
// CheckWritable in advance and by WriteFileSafely itself. WriteFileSafely reports the given path
// and creates nothing.
TEST(WriteFileSafely, RefusesWhatCannotBeWrittenAndLeavesTheOldFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    symlink("loop", dir.File("loop").c_str());
    const std::string longName = dir.File(Repeated('n', 256));
    for (const std::string& path :
         {dir.File("folder"), dir.File("loop"), dir.File("no/such/folder.txt"), longName}) {
        EXPECT_EQ(CheckWritable(path), FileResult::kCannotWrite) << path;
        const WriteReport report = WriteFileSafely(path, "x");
        EXPECT_EQ(report.result, FileResult::kCannotWrite) << path;
        EXPECT_EQ(report.failedPath, path);
    }
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"folder", "loop"}));
}

// Names up to 255 bytes are replaced, and the folder ends empty, so any temporary used beside them
// was removed too.
TEST(WriteFileSafely, NamesUpToTheLongestFitTheirTemporaryFile) {
    TempDir dir;
    for (const std::size_t length : {std::size_t{241}, std::size_t{250}, std::size_t{255}}) {
        const std::string path = dir.File(Repeated('n', length));
        WriteFile(path, "old");
        EXPECT_EQ(WriteFileSafely(path, "new").result, FileResult::kOk) << length;
        EXPECT_EQ(ReadFile(path), "new") << length;
        unlink(path.c_str());
    }
    EXPECT_TRUE(FileNames(dir).empty());
}

TEST(WriteFileSafely, RefusesAFileTheUserMayNotWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    chmod(dir.path().c_str(), 0777);  // a folder anyone may write into
    const std::string rootsFile = dir.File("roots.txt");
    const std::string readOnly = dir.File("readonly.txt");
    WriteFile(rootsFile, "root's");
    chmod(rootsFile.c_str(), 0600);
    WriteFile(readOnly, "kept");
    chmod(readOnly.c_str(), 0444);
    chown(readOnly.c_str(), 65534, 65534);
    const int code = AsNobody([&] {
        if (CheckWritable(rootsFile) != FileResult::kCannotWrite) return 1;
        if (WriteFileSafely(rootsFile, "mine").result != FileResult::kCannotWrite) return 2;
        if (CheckWritable(readOnly) != FileResult::kCannotWrite) return 3;
        if (WriteFileSafely(readOnly, "changed").result != FileResult::kCannotWrite) return 4;
        if (CheckWritable(dir.File("new.txt")) != FileResult::kOk) return 5;
        if (OutputNeedsOverwrite(rootsFile) != true) return 6;  // unreadable, still there
        return 0;
    });
    if (code == kSkipped) GTEST_SKIP() << "cannot change user";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(rootsFile), "root's");
    EXPECT_EQ(ReadFile(readOnly), "kept");
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"roots.txt", "readonly.txt"}));
}

// A 64k tmpfs cannot hold 1 MiB. The rename-based replacement and the in-place rewrite of the
// hard-linked file both fail and keep their old text, and the three names stay the only entries.
// WriteNewFile fails as well, leaving no melody file.
TEST(WriteFileSafely, AFullDiskLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const int code = OnPrivateTmpfs(folder, "size=64k", [&] {
        const std::string path = folder + "/song.mid";
        const std::string linked = folder + "/linked.mid";
        WriteFile(path, "old");
        WriteFile(linked, "old linked");
        link(linked.c_str(), (folder + "/second-name.mid").c_str());
        const std::string big = Repeated('x', 1 << 20);
        if (WriteFileSafely(path, big).result != FileResult::kCannotWrite) return 1;
        if (ReadFile(path) != "old") return 2;
        if (WriteFileSafely(linked, big).result != FileResult::kCannotWrite) return 3;
        if (ReadFile(linked) != "old linked") return 4;
        if (FileNames(dir).size() != 3) return 5;
        std::string kept;
        if (WriteNewFile(
                folder + "/melody.txt", [&](const std::string&) { return big; }, kept) !=
            FileResult::kCannotWrite) {
            return 6;
        }
        return FileNames(dir).size() == 3 ? 0 : 7;
    });
    if (code == kSkipped) GTEST_SKIP() << "cannot mount a private tmpfs";
    EXPECT_EQ(code, 0);
}

// The tmpfs is remounted read-only after the old file is written. CheckWritable then refuses both
// the existing name and a new one, and the write is refused with the old text intact.
TEST(WriteFileSafely, AReadOnlyFileSystemIsRefusedBeforeWriting) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const int code = OnPrivateTmpfs(folder, "size=64k", [&] {
        const std::string path = folder + "/song.txt";
        WriteFile(path, "old");
        if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            return kSkipped;
        }
        if (CheckWritable(path) != FileResult::kCannotWrite) return 1;
        if (CheckWritable(folder + "/new.txt") != FileResult::kCannotWrite) return 2;
        if (WriteFileSafely(path, "new").result != FileResult::kCannotWrite) return 3;
        return ReadFile(path) == "old" ? 0 : 4;
    });
    if (code == kSkipped) GTEST_SKIP() << "cannot mount a private tmpfs";
    EXPECT_EQ(code, 0);
}

// The cases differ in the second path. A folder or a missing folder is refused before anything
// changes. /dev/full fails only after the first file was renamed into place, and the old text is
// put back. failedPath names the second path in each failing case.
TEST(WriteFilesTogether, WritesBothOrLeavesBothOld) {
    TempDir dir;
    const std::string command = dir.File("song.txt");
    const std::string midi = dir.File("song.mid");
    std::filesystem::create_directory(dir.path() / "folder");
    const struct {
        std::string secondPath;
        bool written;
    } cases[] = {
        {midi, true},
        {dir.File("folder"), false},           // refused while preparing
        {dir.File("no/such/dir.mid"), false},  // refused while preparing
        {"/dev/full", false},                  // fails after the command file was renamed
    };
    for (const auto& c : cases) {
        WriteFile(command, "old text");
        WriteFile(midi, "old midi");
        // Both files are reset each round, so every case starts from old text.
        const PendingWrite writes[] = {{command, "new text"}, {c.secondPath, "new midi"}};
        const WriteReport report = WriteFilesTogether(writes);
        EXPECT_EQ(report.result, c.written ? FileResult::kOk : FileResult::kCannotWrite)
            << c.secondPath;
        EXPECT_EQ(ReadFile(command), c.written ? "new text" : "old text") << c.secondPath;
        EXPECT_EQ(ReadFile(midi), c.written ? "new midi" : "old midi") << c.secondPath;
        if (!c.written) {
            EXPECT_EQ(report.failedPath, c.secondPath);
        }
        EXPECT_EQ(FileNames(dir), (std::set<std::string>{"song.txt", "song.mid", "folder"}))
            << c.secondPath;
    }
}

// The hard-linked first file was rewritten in place, so putting it back must restore the longer
// old text under both names.
TEST(WriteFilesTogether, AHardLinkedFirstFileIsPutBackWhenTheSecondFails) {
    TempDir dir;
    const std::string command = dir.File("song.txt");
    WriteFile(command, "old text, longer than the new");
    link(command.c_str(), dir.File("alias.txt").c_str());
    const PendingWrite writes[] = {{command, "new text"}, {"/dev/full", "midi"}};
    EXPECT_EQ(WriteFilesTogether(writes).result, FileResult::kCannotWrite);
    EXPECT_EQ(ReadFile(command), "old text, longer than the new");
    EXPECT_EQ(ReadFile(dir.File("alias.txt")), "old text, longer than the new");
}

// Open applies the same inclusive size limit and the same refusals as ReadWholeFile.
TEST(LockedFile, ReadsUnderTheSameLimitsAsReadWholeFile) {
    TempDir dir;
    WriteFile(dir.File("song.txt"), "abc");
    std::filesystem::create_directory(dir.path() / "folder");
    const struct {
        std::string path;
        std::size_t limit;
        FileResult result;
    } cases[] = {
        {dir.File("song.txt"), 3, FileResult::kOk},
        {dir.File("song.txt"), 2, FileResult::kTooLarge},
        {dir.File("folder"), 100, FileResult::kCannotRead},
        {dir.File("missing"), 100, FileResult::kCannotRead},
    };
    for (const auto& c : cases) {
        LockedFile file;
        EXPECT_EQ(file.Open(c.path, c.limit), c.result) << c.path;
    }
}

// Four edits: an in-place rewrite, a rename over the file, an equal-length change with its time
// stamps restored, and removal.
TEST(LockedFile, NoticesAnyChangeSinceReading) {
    TempDir dir;
    const std::string path = dir.File("song.txt");
    const std::function<void()> edits[] = {
        [&] { WriteFile(path, "edited by an editor"); },  // rewritten in place
        [&] {
            WriteFile(dir.File("saved"), "saved by an editor");
            rename(dir.File("saved").c_str(), path.c_str());
        },
        [&] {
            // Same size and same time stamp: only the bytes tell.
            const struct stat before = StatOf(path);
            WriteFile(path, "+Velocity=90\n");
            // utimensat takes the access time first and the modification time second.
            const timespec times[2] = {before.st_atim, before.st_mtim};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        },
        [&] { unlink(path.c_str()); },
    };
    // A run that let the text go (ReleaseContent) still tells an unchanged file from a
    // changed one, the same-size same-time edit included.
    for (const bool released : {false, true}) {
        for (std::size_t i = 0; i < std::size(edits); ++i) {
            WriteFile(path, "+Velocity=80\n");
            LockedFile file;
            ASSERT_EQ(file.Open(path), FileResult::kOk);
            EXPECT_EQ(file.content(), "+Velocity=80\n");
            if (released) {
                file.ReleaseContent();
                EXPECT_EQ(file.content(), "");
            }
            EXPECT_TRUE(file.Unchanged()) << i << " released " << released;
            edits[i]();
            EXPECT_FALSE(file.Unchanged()) << i << " released " << released;
        }
    }
}

// When the command file changed after Open, WriteFilesTogether writes nothing over it and returns
// kChanged. The new text goes to a kept file beside it: first song.txt.vorlax-new, then
// song.txt_2.vorlax-new once that name exists. The MIDI file keeps its old content too.
TEST(LockedFile, AChangedFileIsNotWrittenBackAndTheNewContentIsKept) {
    TempDir dir;
    const std::string command = dir.File("song.txt");
    const std::string midi = dir.File("song.mid");
    WriteFile(command, "original");
    WriteFile(midi, "old midi");
    const std::string keptNames[] = {dir.File("song.txt.vorlax-new"),
                                     dir.File("song.txt_2.vorlax-new")};
    for (const std::string& keptName : keptNames) {
        LockedFile file;
        ASSERT_EQ(file.Open(command), FileResult::kOk);
        const std::string save = "the editor's save as " + keptName;
        WriteFile(command, save);
        const PendingWrite writes[] = {{command, "with history"}, {midi, "new midi"}};
        const WriteReport report = WriteFilesTogether(writes, &file);
        EXPECT_EQ(report.result, FileResult::kChanged);
        EXPECT_EQ(report.keptPath, keptName);
        EXPECT_EQ(ReadFile(keptName), "with history");
        EXPECT_EQ(ReadFile(command), save);
        EXPECT_EQ(ReadFile(midi), "old midi");
    }
    // song.txt, song.mid and the two kept files.
    EXPECT_EQ(FileNames(dir).size(), 4u);

    LockedFile unchanged;
    ASSERT_EQ(unchanged.Open(command), FileResult::kOk);
    // A LockedFile whose file is unchanged lets the write go ahead.
    EXPECT_EQ(WriteFileSafely(command, "written back", &unchanged).result, FileResult::kOk);
    EXPECT_EQ(ReadFile(command), "written back");
}

namespace {

// Returns once `pid` waits for a file lock (the kernel lists a waiting request in
// /proc/locks with "->" and the waiter's process id); false when it ended instead.
bool WaitUntilWaitingOnALock(pid_t pid) {
    const std::string waiter = " " + std::to_string(pid) + " ";
    for (;;) {
        std::ifstream locks("/proc/locks");
        // Without /proc/locks the wait cannot be observed, so it gives up.
        if (!locks) return false;
        for (std::string line; std::getline(locks, line);) {
            if (line.find("->") != std::string::npos && line.find(waiter) != std::string::npos) {
                return true;
            }
        }
        // WNOWAIT checks for an ended child without reaping it, so the caller's waitpid still gets
        // the status. The zeroed info keeps si_pid at 0 when nothing has ended.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            return false;
        }
        // Keeps polling, yielding the processor between scans.
        sched_yield();
    }
}

}  // namespace

// The child sends whatever its Open read back through the seen pipe. The go pipe makes it start
// only after the parent holds the lock.
TEST(LockedFile, ASecondRunWaitsAndReadsWhatTheFirstWrote) {
    TempDir dir;
    const std::string path = dir.File("song.txt");
    WriteFile(path, "first");
    int go[2];
    int seen[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(seen), 0);
    // Forked before the lock is taken: a child would otherwise inherit the locked
    // descriptor and wait for itself.
    const pid_t child = fork();
    if (child == 0) {
        char start = 0;
        if (read(go[0], &start, 1) != 1) _exit(1);
        LockedFile waiting;
        if (waiting.Open(path) != FileResult::kOk) _exit(2);
        const std::string& content = waiting.content();
        _exit(write(seen[1], content.data(), content.size()) < 0 ? 3 : 0);
    }
    // Closing the parent's copy of the write end means the later read sees end of file, instead of
    // blocking, if the child exits without writing.
    close(seen[1]);
    {
        LockedFile held;
        ASSERT_EQ(held.Open(path), FileResult::kOk);
        ASSERT_EQ(write(go[1], "g", 1), 1);
        // Written only once the child waits on the lock, so the test shows the wait.
        ASSERT_TRUE(WaitUntilWaitingOnALock(child));
        ASSERT_EQ(WriteFileSafely(path, "second", &held).result, FileResult::kOk);
    }
    // held went out of scope at the brace above. The child, blocked on the lock until then, should
    // have read second.
    int status = 0;
    waitpid(child, &status, 0);
    char buffer[64];
    const ssize_t got = read(seen[0], buffer, sizeof buffer);
    for (int fd : {go[0], go[1], seen[0]}) close(fd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // got is -1 on a failed read, so it is clamped to zero.
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "second");
}

// Three processes each add 1 forty times under the lock. Any interleaving that lost an update
// would leave less than 120.
TEST(LockedFile, ConcurrentReadModifyWritesLoseNoUpdate) {
    TempDir dir;
    const std::string path = dir.File("counter.txt");
    WriteFile(path, "0");
    constexpr int kRuns = 3;
    constexpr int kIncrements = 40;
    pid_t children[kRuns];
    for (pid_t& child : children) {
        child = fork();
        if (child != 0) continue;
        for (int i = 0; i < kIncrements; ++i) {
            LockedFile file;
            if (file.Open(path) != FileResult::kOk) _exit(1);
            // The value is read and written back under one LockedFile, so no other process can
            // step in between.
            const int value = std::stoi(file.content());
            if (WriteFileSafely(path, std::to_string(value + 1), &file).result != FileResult::kOk) {
                _exit(2);
            }
        }
        _exit(0);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(ReadFile(path), std::to_string(kRuns * kIncrements));
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"counter.txt"}));
}

// For SIGINT, SIGTERM and SIGHUP, the child stalls with the MIDI temporary on disk. The parent
// waits up to 500 rounds of 10 ms for a third name, then sends the signal. It expects death by
// that same signal, the temporary gone and the old MIDI file intact.
TEST(TemporaryFileCleanup, ASignalRemovesTheTemporaryFile) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        const std::string fifo = dir.File("out.fifo");
        const std::string midi = dir.File("out.mid");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        WriteFile(midi, "old");
        const pid_t child = fork();
        if (child == 0) {
            // The MIDI file is prepared in full beside its target; then the write to the
            // FIFO waits for a reader that never comes, and the signal arrives.
            const std::string big = Repeated('m', 1 << 20);
            const PendingWrite writes[] = {{fifo, "never read"}, {midi, big}};
            WriteFilesTogether(writes);
            // Reached only if WriteFilesTogether returns, which would fail the signal check.
            _exit(3);
        }
        bool sawTemporary = false;
        for (int wait = 0; wait < 500 && !sawTemporary; ++wait) {
            sawTemporary = FileNames(dir).size() == 3;
            if (!sawTemporary) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(sawTemporary) << signalNumber;
        kill(child, signalNumber);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber;
        EXPECT_EQ(FileNames(dir), (std::set<std::string>{"out.fifo", "out.mid"})) << signalNumber;
        EXPECT_EQ(ReadFile(midi), "old");
    }
}

// Number 1 leaves the name as it is. Otherwise _N goes before the last extension of the last path
// component, so dots in folder names and a leading dot do not count as extensions.
TEST(NumberedName, PutsTheNumberBeforeTheExtension) {
    const struct {
        const char* name;
        int number;
        const char* numbered;
    } cases[] = {
        {"song_240101.txt", 1, "song_240101.txt"},
        {"song_240101.txt", 2, "song_240101_2.txt"},
        {"song.txt", 13, "song_13.txt"},
        {"song", 2, "song_2"},
        {"dir.v/song", 3, "dir.v/song_3"},
        {"dir/.hidden", 2, "dir/.hidden_2"},
        {"a.b.txt", 2, "a.b_2.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberedName(c.name, c.number), c.numbered) << c.name;
}

// WriteNewFile takes the first free numbered name, skipping song_1_3.txt because a dangling link
// holds it. It passes the chosen path to the content function, so each header names its own file.
TEST(WriteNewFile, NeverReplacesAnExistingFile) {
    TempDir dir;
    const std::string wanted = dir.File("song_1.txt");
    symlink("nowhere", dir.File("song_1_3.txt").c_str());  // a dangling link exists too
    const auto header = [](const std::string& name) { return "+TrackName = " + name + "\n"; };
    const std::string expected[] = {"song_1.txt", "song_1_2.txt", "song_1_4.txt"};
    for (const std::string& name : expected) {
        std::string written;
        EXPECT_EQ(WriteNewFile(wanted, header, written), FileResult::kOk);
        EXPECT_EQ(written, dir.File(name));
        EXPECT_EQ(ReadFile(written), header(dir.File(name)));
    }
    // Three files plus the dangling link.
    EXPECT_EQ(FileNames(dir).size(), 4u);
}

// Four processes ask for the same name at once. Four distinct contents at the end show that none
// replaced another's file.
TEST(WriteNewFile, RunsAtOnceEachGetTheirOwnName) {
    TempDir dir;
    const std::string wanted = dir.File("melody.txt");
    constexpr int kRuns = 4;
    pid_t children[kRuns];
    for (int i = 0; i < kRuns; ++i) {
        children[i] = fork();
        if (children[i] != 0) continue;
        std::string written;
        const auto content = [i](const std::string&) { return std::to_string(i); };
        _exit(WriteNewFile(wanted, content, written) == FileResult::kOk ? 0 : 1);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> contents;
    for (const std::string& name : FileNames(dir)) contents.insert(ReadFile(dir.File(name)));
    EXPECT_EQ(contents, (std::set<std::string>{"0", "1", "2", "3"}));
}

// The first line end decides CRLF: a\nb\r\n counts as LF, and a lone \r counts as no line end. The
// byte-order mark needs all three bytes, and two of them alone count as neither.
TEST(TextStyle, DetectsLineEndsAndByteOrderMark) {
    const struct {
        std::string content;
        bool crlf;
        bool byteOrderMark;
    } cases[] = {
        {"", false, false},
        {"a\nb\r\n", false, false},
        {"a\r\nb\n", true, false},
        {"\r\n", true, false},
        {"a\r", false, false},  // no line end at all
        {"\xEF\xBB\xBF"
         "a\r\n",
         true, true},
        {"\xEF\xBB\xBF\r\n", true, true},
        {"\xEF\xBB\xBF"
         "a\n",
         false, true},
        {"\xEF\xBB", false, false},
    };
    for (const auto& c : cases) {
        const TextStyle style = DetectTextStyle(c.content);
        EXPECT_EQ(style.crlf, c.crlf) << testing::PrintToString(c.content);
        EXPECT_EQ(style.byteOrderMark, c.byteOrderMark) << testing::PrintToString(c.content);
    }
}

// Every line gets its terminator, the last one included. The mark goes first, so an empty list
// with the mark gives just the mark. Splitting, detecting and joining a CRLF file that has a mark
// rebuilds it exactly.
TEST(TextStyle, JoinsLinesInTheDetectedStyle) {
    const std::vector<std::string> lines = {"+Velocity=90", "", "C"};
    EXPECT_EQ(JoinTextLines(lines, {}), "+Velocity=90\n\nC\n");
    EXPECT_EQ(JoinTextLines(lines, {true, false}), "+Velocity=90\r\n\r\nC\r\n");
    EXPECT_EQ(JoinTextLines(lines, {true, true}), "\xEF\xBB\xBF+Velocity=90\r\n\r\nC\r\n");
    EXPECT_EQ(JoinTextLines({}, {false, true}), "\xEF\xBB\xBF");
    const std::string crlfFile =
        "\xEF\xBB\xBF"
        "a\r\nb\r\n";
    EXPECT_EQ(JoinTextLines(SplitTextLines(crlfFile), DetectTextStyle(crlfFile)), crlfFile);
}
