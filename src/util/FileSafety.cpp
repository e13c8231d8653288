#include "util/FileSafety.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include "util/Memory.h"
#include "util/Platform.h"

namespace {

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kReadChunk = 64 * 1024;
// A bound on the numbered names tried, so a folder full of them ends in a failure.
constexpr int kMaxNumberedNames = 100000;
constexpr int kTemporaryNameTries = 100;
constexpr std::string_view kKeptAsideSuffix = ".vorlax-new";
constexpr std::string_view kRewriteJournalPrefix = ".vorlax-rewrite-";
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// ---- Temporary files removed on a signal -------------------------------------------
//
// The handler may only touch what is safe in a signal handler: fixed slots whose path
// is complete before the slot is armed, checked through lock-free atomics, and unlink.

constexpr std::size_t kCleanupSlots = 16;
constexpr std::size_t kCleanupPathBytes = 4096;
constexpr int kSlotFree = 0;
constexpr int kSlotFilling = 1;
constexpr int kSlotArmed = 2;

// Every member initialised, so the slots are constant-initialised zeros that cost
// nothing at start-up: a dynamic initialiser would touch one page per slot.
struct CleanupSlot {
    std::atomic<int> state{kSlotFree};
    char path[kCleanupPathBytes] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);

CleanupSlot cleanupSlots[kCleanupSlots];
std::atomic<bool> cleanupInstalled{false};

extern "C" void RemoveTemporariesAndReraise(int signalNumber) {
    for (CleanupSlot& slot : cleanupSlots) {
        if (slot.state.load() == kSlotArmed) unlink(slot.path);
    }
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    // Blocked while the handler runs: delivered, with the default action, on return.
    raise(signalNumber);
}

// A slot number, or -1 when the path is too long or every slot is taken: the file is
// then written all the same, only not removed on a signal.
int RegisterTemporary(const std::string& path) {
    InstallTemporaryFileCleanup();
    if (path.size() >= kCleanupPathBytes) return -1;
    for (std::size_t i = 0; i < kCleanupSlots; ++i) {
        int expected = kSlotFree;
        if (!cleanupSlots[i].state.compare_exchange_strong(expected, kSlotFilling)) continue;
        path.copy(cleanupSlots[i].path, path.size());
        cleanupSlots[i].path[path.size()] = '\0';
        cleanupSlots[i].state.store(kSlotArmed);
        return static_cast<int>(i);
    }
    return -1;
}

void UnregisterTemporary(int slot) {
    if (slot >= 0) cleanupSlots[static_cast<std::size_t>(slot)].state.store(kSlotFree);
}

// Holds SIGINT, SIGTERM and SIGHUP back while outputs are put in place, so a stop
// comes before the first rename or after the last, never between.
class SignalHold {
public:
    explicit SignalHold(bool active) : active_(active) {
        if (!active_) return;
        sigset_t held;
        sigemptyset(&held);
        for (int signalNumber : kCleanupSignals) sigaddset(&held, signalNumber);
        active_ = sigprocmask(SIG_BLOCK, &held, &previous_) == 0;
    }
    ~SignalHold() {
        if (active_) sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    bool active_;
    sigset_t previous_{};
};

// ---- Small POSIX helpers -----------------------------------------------------------

int OpenFile(const std::string& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool WriteAllAt(int fd, std::string_view content, off_t offset) {
    while (!content.empty()) {
        const ssize_t written = pwrite(fd, content.data(), content.size(), offset);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(static_cast<std::size_t>(written));
        offset += static_cast<off_t>(written);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string InFolder(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

std::int64_t ModifiedNs(const struct stat& status) {
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
           static_cast<std::int64_t>(status.st_mtim.tv_nsec);
}

bool MayAccess(const std::string& path, int what) {
    return faccessat(AT_FDCWD, path.c_str(), what, AT_EACCESS) == 0;
}

// Best effort: the rename is done either way, and a folder that cannot be flushed
// (some file systems refuse) is no reason to report a failed write.
void FlushFolder(const std::string& folder) {
    const int fd = OpenFile(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Reads from the descriptor's position to the end, at most `limit` bytes.
FileResult ReadToEnd(int fd, const struct stat& status, std::size_t limit, std::string& out) {
    out.clear();
    if (S_ISDIR(status.st_mode)) return FileResult::kCannotRead;
    if (S_ISREG(status.st_mode)) {
        if (static_cast<std::uint64_t>(status.st_size) > limit) return FileResult::kTooLarge;
        ExpectHeapUse(kHeapBytesPerInputByte * static_cast<std::size_t>(status.st_size));
        out.reserve(static_cast<std::size_t>(status.st_size));
    }
    char chunk[kReadChunk];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            out.clear();
            out.shrink_to_fit();
            return FileResult::kCannotRead;
        }
        if (got == 0) return FileResult::kOk;
        if (out.size() + static_cast<std::size_t>(got) > limit) {
            out.clear();
            out.shrink_to_fit();
            return FileResult::kTooLarge;
        }
        out.append(chunk, static_cast<std::size_t>(got));
    }
}

// True when the file's bytes, read as they are now, are `expected`.
bool FileHolds(const std::string& path, std::string_view expected) {
    const int fd = OpenFile(path, O_RDONLY);
    if (fd < 0) return false;
    std::size_t at = 0;
    char chunk[kReadChunk];
    bool same = true;
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            same = got == 0 && at == expected.size();
            break;
        }
        const auto count = static_cast<std::size_t>(got);
        if (count > expected.size() - at ||
            expected.substr(at, count) != std::string_view(chunk, count)) {
            same = false;
            break;
        }
        at += count;
    }
    close(fd);
    return same;
}

// Every extended attribute of `from` that may be set on `to`, the access control list
// (system.posix_acl_access) among them. Best effort: an attribute the file system or the
// user may not set is left out, and the write goes on.
void CopyExtendedAttributes(const std::string& from, int to) {
    ssize_t size = listxattr(from.c_str(), nullptr, 0);
    if (size <= 0) return;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = listxattr(from.c_str(), names.data(), names.size());
    if (size <= 0) return;
    names.resize(static_cast<std::size_t>(size));
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const std::size_t end = names.find('\0', at);
        const std::string name = names.substr(at, end - at);
        at = end == std::string::npos ? names.size() : end + 1;
        const ssize_t length = getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (length < 0) continue;
        value.assign(static_cast<std::size_t>(length), '\0');
        const ssize_t got = getxattr(from.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0) continue;
        fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0);
    }
}

// FNV-1a, 64 bits: a digest of bytes that are no longer held, fed piece by piece.
constexpr std::uint64_t kDigestStart = 14695981039346656037u;
std::uint64_t Digest(std::uint64_t digest, std::string_view bytes) {
    for (const char c : bytes) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 1099511628211u;
    }
    return digest;
}

// The digest of a file's bytes; nothing when it cannot be read.
std::optional<std::uint64_t> FileDigest(const std::string& path) {
    const int fd = OpenFile(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    std::uint64_t digest = kDigestStart;
    char chunk[kReadChunk];
    std::optional<std::uint64_t> result;
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (got == 0) {
            result = digest;
            break;
        }
        digest = Digest(digest, std::string_view(chunk, static_cast<std::size_t>(got)));
    }
    close(fd);
    return result;
}

// A name of fixed length, so it fits in a folder whatever the target's name is.
std::string RandomTemporaryName() {
    static std::uint64_t state =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                   (static_cast<std::int64_t>(getpid()) << 32));
    // splitmix64: cheap and well spread; collisions are caught by O_EXCL anyway.
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    constexpr std::string_view kAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name = ".vorlax-";
    for (int i = 0; i < 8; ++i) {
        name += kAlphabet[z % kAlphabet.size()];
        z /= kAlphabet.size();
    }
    return name;
}

// A file being written beside its target: removed on failure, on destruction and on
// the signals, unless it was put in place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() { Discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // 0666 and the umask by default: a new output gets the permissions any new file gets.
    // A file that holds the content of another gets no more than that file's permissions.
    bool Create(const std::string& folder, mode_t mode = 0666) {
        for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
            const std::string candidate = InFolder(folder, RandomTemporaryName());
            // Registered before it exists: a signal right after creation still finds it.
            const int slot = RegisterTemporary(candidate);
            fd_ = OpenFile(candidate, O_WRONLY | O_CREAT | O_EXCL, mode & 0666);
            if (fd_ >= 0) {
                path_ = candidate;
                slot_ = slot;
                return true;
            }
            UnregisterTemporary(slot);
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // The whole content, flushed to the disk, the descriptor closed.
    bool Fill(std::string_view content) { return Write(content) && Finish(); }

    bool Write(std::string_view content) { return WriteAll(fd_, content); }

    bool Finish() {
        const bool ok = fsync(fd_) == 0;
        const bool closed = close(fd_) == 0;
        fd_ = -1;
        return ok && closed;
    }

    // What the file it replaces has besides its bytes: as root its owner and group, its
    // extended attributes (which hold its access control list) and its permissions. Called
    // once the content is written, and the mode last, because a write and an owner change
    // clear set-id bits and an access control list sets the group bits.
    void TakeAttributesOf(const std::string& replacedPath, const struct stat& replaced) {
        if (geteuid() == 0) {
            if (fchown(fd_, replaced.st_uid, replaced.st_gid) != 0) {
                // Left as the writer's: the content matters more than the owner.
            }
        } else if (replaced.st_gid != getegid()) {
            if (fchown(fd_, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
                // Not a member of that group: the file keeps the writer's group.
            }
        }
        CopyExtendedAttributes(replacedPath, fd_);
        fchmod(fd_, replaced.st_mode & 07777);
    }

    const std::string& path() const { return path_; }

    // Put in place by a rename: the name is no longer ours to remove.
    void Released() {
        UnregisterTemporary(slot_);
        slot_ = -1;
        path_.clear();
    }

    void Discard() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (!path_.empty()) unlink(path_.c_str());
        UnregisterTemporary(slot_);
        slot_ = -1;
        path_.clear();
    }

private:
    std::string path_;
    int fd_ = -1;
    int slot_ = -1;
};

// The bytes rewritten over the file, cut to their length, flushed. Room is reserved
// first, so a full disk refuses before a byte changes.
bool OverwriteBytes(const std::string& path, std::string_view content) {
    const int fd = OpenFile(path, O_WRONLY);
    if (fd < 0) return false;
    const off_t size = static_cast<off_t>(content.size());
    bool ok = true;
    if (size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        ok = false;
    }
    ok = ok && WriteAllAt(fd, content, 0) && ftruncate(fd, size) == 0 && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    return ok && closed;
}

// Where the new content of a file rewritten in place waits until the rewrite is complete:
// beside the file, named by its device and inode, so the file's every name finds it and
// no other file takes it for its own.
std::string RewriteJournalName(const std::string& target, const struct stat& status) {
    return InFolder(FolderOf(target), std::string(kRewriteJournalPrefix) +
                                          std::to_string(status.st_dev) + "-" +
                                          std::to_string(status.st_ino));
}

// Rewrites a file's bytes without replacing the file, as editors do for a file with
// several hard links. A kill between writing the bytes and cutting the file to length
// would leave the new text followed by the old tail, so the new content is first kept
// whole and flushed in a journal file (put there by a rename, so it is complete or
// absent), and the journal goes once the file is complete: a run stopped in between
// leaves the journal, and the next run that reads the file finishes the rewrite.
bool RewriteInPlace(const std::string& path, std::string_view content) {
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0) return false;
    const std::string journal = RewriteJournalName(path, status);
    TemporaryFile temporary;
    if (!temporary.Create(FolderOf(path), status.st_mode) || !temporary.Fill(content)) {
        return false;
    }
    if (rename(temporary.path().c_str(), journal.c_str()) != 0) return false;
    temporary.Released();
    FlushFolder(FolderOf(path));
    if (!OverwriteBytes(path, content)) {
        unlink(journal.c_str());
        return false;
    }
    unlink(journal.c_str());
    FlushFolder(FolderOf(path));
    return true;
}

// Finishes a rewrite in place that a stopped run left half done (RewriteInPlace), for
// the file `fd` has open; the caller holds the file's lock or reads it alone.
void FinishInterruptedRewrite(const std::string& path, int fd) {
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
    const std::string target = ResolveWriteTarget(path);
    if (target.empty()) return;
    const std::string journal = RewriteJournalName(target, status);
    struct stat journalStatus = {};
    if (lstat(journal.c_str(), &journalStatus) != 0 || !S_ISREG(journalStatus.st_mode)) return;
    std::string content;
    const int journalFd = OpenFile(journal, O_RDONLY);
    if (journalFd < 0) return;
    const FileResult read = ReadToEnd(journalFd, journalStatus, kMaxInputBytes, content);
    close(journalFd);
    if (read != FileResult::kOk) return;
    if (OverwriteBytes(target, content)) {
        unlink(journal.c_str());
        FlushFolder(FolderOf(target));
    }
}

bool WriteDirectly(const std::string& path, std::string_view content) {
    const int fd = OpenFile(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, content);
    const bool closed = close(fd) == 0;
    return ok && closed;
}

// Moves `from` onto `to` only when `to` does not exist. Falls back to link and unlink
// where the file system does not know the no-replace rename.
bool RenameWithoutReplacing(const std::string& from, const std::string& to, bool& existed) {
    existed = false;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        existed = true;
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(from.c_str(), to.c_str()) != 0) {
        existed = errno == EEXIST;
        return false;
    }
    unlink(from.c_str());
    return true;
}

enum class WriteMethod : std::uint8_t {
    kReplace,     // temporary file renamed over the target
    kInPlace,     // the target's bytes rewritten: it has other hard links
    kDirect,      // a FIFO or a device: written to as it is
    kDescriptor,  // an open descriptor of this process, written through at its position
};

struct PreparedOutput {
    std::string target;
    std::string_view content;
    WriteMethod method = WriteMethod::kReplace;
    bool existed = false;
    TemporaryFile temporary;
    std::string backup;  // a hard link to the replaced file, to put it back
    bool haveOldContent = false;
    std::string oldContent;  // for a rewrite in place that may need undoing
    bool done = false;
    int descriptor = -1;
};

bool Prepare(const PendingWrite& write, PreparedOutput& out) {
    out.content = write.content;
    out.descriptor = OpenDescriptorNamedBy(write.path);
    if (out.descriptor >= 0) {
        out.method = WriteMethod::kDescriptor;
        out.existed = true;
        return CheckWritable(write.path) == FileResult::kOk;
    }
    out.target = ResolveWriteTarget(write.path);
    if (out.target.empty()) return false;
    struct stat status = {};
    if (stat(out.target.c_str(), &status) != 0) {
        if (errno != ENOENT) return false;
        out.method = WriteMethod::kReplace;
        out.existed = false;
        return out.temporary.Create(FolderOf(out.target)) && out.temporary.Fill(write.content);
    }
    out.existed = true;
    if (S_ISDIR(status.st_mode)) return false;
    // rename() would let anyone who may write the folder replace a file they may not
    // write: the file's own permission decides.
    if (!MayAccess(out.target, W_OK)) return false;
    if (!S_ISREG(status.st_mode)) {
        out.method = WriteMethod::kDirect;
        return true;
    }
    if (status.st_nlink > 1) {
        out.method = WriteMethod::kInPlace;
        const int fd = OpenFile(out.target, O_RDONLY);
        if (fd >= 0) {
            out.haveOldContent =
                ReadToEnd(fd, status, kMaxInputBytes, out.oldContent) == FileResult::kOk;
            close(fd);
        }
        return true;
    }
    out.method = WriteMethod::kReplace;
    // Never readable by more than the file it replaces, not even while it is written.
    if (!out.temporary.Create(FolderOf(out.target), status.st_mode)) return false;
    if (!out.temporary.Write(write.content)) return false;
    out.temporary.TakeAttributesOf(out.target, status);
    return out.temporary.Finish();
}

void Undo(PreparedOutput& output) {
    if (!output.done) return;
    switch (output.method) {
        case WriteMethod::kReplace:
            if (!output.backup.empty()) {
                if (rename(output.backup.c_str(), output.target.c_str()) == 0) {
                    output.backup.clear();
                }
            } else if (!output.existed) {
                unlink(output.target.c_str());
            }
            break;
        case WriteMethod::kInPlace:
            if (output.haveOldContent) RewriteInPlace(output.target, output.oldContent);
            break;
        case WriteMethod::kDirect:
        case WriteMethod::kDescriptor:
            break;  // what went to a FIFO or a device cannot be taken back
    }
    output.done = false;
}

// A second name for the file about to be replaced, so that it can be put back if a
// later output of the same write fails.
std::string LinkBackup(const std::string& target) {
    const std::string folder = FolderOf(target);
    // In a sticky folder (/tmp) a second name of another user's file could not be
    // removed again; the rename over such a file is refused there anyway.
    struct stat folderStatus = {};
    struct stat targetStatus = {};
    if (geteuid() != 0 && stat(folder.c_str(), &folderStatus) == 0 &&
        (folderStatus.st_mode & S_ISVTX) != 0 && stat(target.c_str(), &targetStatus) == 0 &&
        targetStatus.st_uid != geteuid() && folderStatus.st_uid != geteuid()) {
        return std::string();
    }
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const std::string candidate = InFolder(folder, RandomTemporaryName());
        if (link(target.c_str(), candidate.c_str()) == 0) return candidate;
        if (errno != EEXIST) return std::string();
    }
    return std::string();
}

bool PutInPlace(PreparedOutput& output, bool keepBackup) {
    switch (output.method) {
        case WriteMethod::kReplace:
            if (keepBackup && output.existed) output.backup = LinkBackup(output.target);
            if (rename(output.temporary.path().c_str(), output.target.c_str()) != 0) {
                if (!output.backup.empty()) unlink(output.backup.c_str());
                output.backup.clear();
                return false;
            }
            output.temporary.Released();
            FlushFolder(FolderOf(output.target));
            break;
        case WriteMethod::kInPlace:
            if (!RewriteInPlace(output.target, output.content)) {
                if (output.haveOldContent) RewriteInPlace(output.target, output.oldContent);
                return false;
            }
            break;
        case WriteMethod::kDirect:
            if (!WriteDirectly(output.target, output.content)) return false;
            break;
        case WriteMethod::kDescriptor:
            if (!WriteAll(output.descriptor, output.content)) return false;
            break;
    }
    output.done = true;
    return true;
}

bool SameTarget(const std::string& first, const std::string& second) {
    return SameFileOnDisk(first, second) || ResolveWriteTarget(first) == ResolveWriteTarget(second);
}

// Keeps content that could not be written back beside the file it was meant for.
std::string KeepAside(const std::string& path, std::string_view content) {
    const std::string target = ResolveWriteTarget(path.empty() ? std::string(".") : path);
    std::string kept;
    const auto fixed = [content](const std::string&) { return std::string(content); };
    const unsigned mode = PermissionsOf(target);
    if (WriteNewFile(target + std::string(kKeptAsideSuffix), fixed, kept, mode) ==
        FileResult::kOk) {
        return kept;
    }
    // The name was too long for the folder: a short one beside it.
    if (WriteNewFile(InFolder(FolderOf(target), "vorlax-new.txt"), fixed, kept, mode) ==
        FileResult::kOk) {
        return kept;
    }
    return std::string();
}

}  // namespace

void InstallTemporaryFileCleanup() {
    bool expected = false;
    if (!cleanupInstalled.compare_exchange_strong(expected, true)) return;
    struct sigaction action = {};
    action.sa_handler = RemoveTemporariesAndReraise;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCleanupSignals) sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kCleanupSignals) {
        struct sigaction previous = {};
        sigaction(signalNumber, nullptr, &previous);
        // Started under nohup or with the signal ignored: it stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        sigaction(signalNumber, &action, nullptr);
    }
}

PathKind InspectPath(const std::string& path) {
    struct stat status = {};
    if (lstat(path.c_str(), &status) != 0) return PathKind::kMissing;
    if (S_ISLNK(status.st_mode) && stat(path.c_str(), &status) != 0) {
        return PathKind::kDanglingLink;
    }
    if (S_ISREG(status.st_mode)) return PathKind::kRegular;
    if (S_ISDIR(status.st_mode)) return PathKind::kDirectory;
    return PathKind::kSpecial;
}

namespace {

// N of "PREFIX" + N, digits only.
int DescriptorNumberAfter(std::string_view path, std::string_view prefix) {
    if (!path.starts_with(prefix)) return -1;
    path.remove_prefix(prefix.size());
    if (path.empty() || path.size() > 9) return -1;
    int number = 0;
    for (const char c : path) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The descriptor a name spells, open or not; -1 when it spells none.
int DescriptorSpelledBy(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    const std::string ownFolder = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (std::string_view prefix :
         {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
          std::string_view("/proc/thread-self/fd/"), std::string_view(ownFolder)}) {
        const int number = DescriptorNumberAfter(path, prefix);
        if (number >= 0) return number;
    }
    return -1;
}

// Lexically clean and absolute, without following links: "/dev/./stdout" is /dev/stdout.
std::string CleanAbsolute(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        char folder[4096];
        if (getcwd(folder, sizeof folder) == nullptr) return path;
        absolute = InFolder(folder, path);
    }
    std::vector<std::string_view> parts;
    std::string_view rest(absolute);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string clean;
    for (std::string_view part : parts) {
        clean += '/';
        clean += part;
    }
    return clean.empty() ? "/" : clean;
}

}  // namespace

int OpenDescriptorNamedBy(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const int fd = DescriptorSpelledBy(CleanAbsolute(current));
        if (fd >= 0) return fcntl(fd, F_GETFD) >= 0 ? fd : -1;
        struct stat status = {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return -1;
        std::string target(4096, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return -1;
        target.resize(static_cast<std::size_t>(length));
        current = target.front() == '/' ? target : InFolder(FolderOf(current), target);
    }
    return -1;
}

bool OutputNeedsOverwrite(const std::string& path) {
    if (OpenDescriptorNamedBy(path) >= 0) return false;
    const PathKind kind = InspectPath(path);
    return kind == PathKind::kRegular || kind == PathKind::kDirectory ||
           kind == PathKind::kDanglingLink;
}

bool SameFileOnDisk(const std::string& first, const std::string& second) {
    struct stat a = {};
    struct stat b = {};
    if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string ResolveWriteTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat status = {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::string target(4096, '\0');
        const ssize_t length = readlink(current.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::string();
        target.resize(static_cast<std::size_t>(length));
        current = target.front() == '/' ? target : InFolder(FolderOf(current), target);
    }
    return std::string();
}

FileResult ReadWholeFile(const std::string& path, std::string& out, std::size_t limit) {
    out.clear();
    const int fd = OpenFile(path, O_RDONLY);
    if (fd < 0) return FileResult::kCannotRead;
    struct stat status = {};
    FileResult result = FileResult::kCannotRead;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1) {
        // A rewrite in place of a hard-linked file may have been stopped half done: it is
        // finished, under the lock the rewriting runs take, before the file is read.
        int locked = -1;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        FinishInterruptedRewrite(path, fd);
    }
    if (fstat(fd, &status) == 0) result = ReadToEnd(fd, status, limit, out);
    close(fd);
    return result;
}

FileResult ReadRegularFileStart(const std::string& path, std::size_t count, std::string& out) {
    out.clear();
    const int fd = OpenFile(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return FileResult::kCannotRead;
    struct stat status = {};
    FileResult result = FileResult::kCannotRead;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        out.resize(count);
        std::size_t got = 0;
        result = FileResult::kOk;
        while (got < count) {
            const ssize_t now = read(fd, out.data() + got, count - got);
            if (now < 0 && errno == EINTR) continue;
            if (now < 0) result = FileResult::kCannotRead;
            if (now <= 0) break;
            got += static_cast<std::size_t>(now);
        }
        out.resize(result == FileResult::kOk ? got : 0);
    }
    close(fd);
    return result;
}

FileResult ReadDescriptor(int fd, std::string& out, std::size_t limit) {
    out.clear();
    struct stat status = {};
    if (fstat(fd, &status) != 0) return FileResult::kCannotRead;
    // A regular file may be read from part-way: only what is left counts.
    if (S_ISREG(status.st_mode)) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at > 0 && at <= status.st_size) status.st_size -= at;
    }
    return ReadToEnd(fd, status, limit, out);
}

FileResult CheckWritable(const std::string& path) {
    const int descriptor = OpenDescriptorNamedBy(path);
    if (descriptor >= 0) {
        const int mode = fcntl(descriptor, F_GETFL);
        return mode >= 0 && (mode & O_ACCMODE) != O_RDONLY ? FileResult::kOk
                                                           : FileResult::kCannotWrite;
    }
    const std::string target = ResolveWriteTarget(path);
    if (target.empty()) return FileResult::kCannotWrite;
    const std::string folder = FolderOf(target);
    struct stat status = {};
    if (stat(target.c_str(), &status) != 0) {
        if (errno != ENOENT) return FileResult::kCannotWrite;
        return MayAccess(folder, W_OK | X_OK) ? FileResult::kOk : FileResult::kCannotWrite;
    }
    if (S_ISDIR(status.st_mode) || !MayAccess(target, W_OK)) return FileResult::kCannotWrite;
    // A FIFO, a device or a file with other hard links is written where it is; any
    // other file is replaced, which needs the folder.
    if (!S_ISREG(status.st_mode) || status.st_nlink > 1) return FileResult::kOk;
    return MayAccess(folder, W_OK | X_OK) ? FileResult::kOk : FileResult::kCannotWrite;
}

LockedFile::~LockedFile() {
    if (fd_ >= 0) close(fd_);
}

FileResult LockedFile::Open(const std::string& path, std::size_t limit) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    path_ = path;
    content_.clear();
    // Another run may replace the file while this one waits for the lock: the lock
    // then guards a file that is gone, so the new one is opened and locked again. Each
    // retry means another run finished its rewrite, so however many runs wait, every one
    // gets its turn.
    for (;;) {
        const int fd = OpenFile(path, O_RDONLY);
        if (fd < 0) return FileResult::kCannotRead;
        int locked = -1;
        do {
            locked = flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        // A file system without locks: the unchanged check still guards the write.
        struct stat held = {};
        struct stat named = {};
        if (fstat(fd, &held) != 0) {
            close(fd);
            return FileResult::kCannotRead;
        }
        if (stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
            named.st_ino != held.st_ino) {
            close(fd);
            continue;
        }
        if (S_ISREG(held.st_mode) && held.st_nlink > 1) {
            FinishInterruptedRewrite(path, fd);
            if (fstat(fd, &held) != 0) {
                close(fd);
                return FileResult::kCannotRead;
            }
        }
        const FileResult read = ReadToEnd(fd, held, limit, content_);
        if (read != FileResult::kOk) {
            close(fd);
            return read;
        }
        fd_ = fd;
        device_ = held.st_dev;
        inode_ = held.st_ino;
        size_ = held.st_size;
        modifiedNs_ = ModifiedNs(held);
        regular_ = S_ISREG(held.st_mode);
        return FileResult::kOk;
    }
}

bool LockedFile::Unchanged() const {
    struct stat now = {};
    if (fd_ < 0 || stat(path_.c_str(), &now) != 0) return false;
    if (now.st_dev != device_ || now.st_ino != inode_ || now.st_size != size_ ||
        ModifiedNs(now) != modifiedNs_) {
        return false;
    }
    // Reading a FIFO again would wait for a writer; its identity has to do.
    if (!regular_) return true;
    // A save within the clock's resolution keeps size and time: the bytes decide.
    if (releasedDigest_) return FileDigest(path_) == releasedDigest_;
    return FileHolds(path_, content_);
}

void LockedFile::ReleaseContent() {
    releasedDigest_ = Digest(kDigestStart, content_);
    std::string().swap(content_);
}

WriteReport WriteFilesTogether(std::span<const PendingWrite> writes, const LockedFile* guard) {
    WriteReport report;
    std::vector<std::unique_ptr<PreparedOutput>> outputs;
    outputs.reserve(writes.size());
    for (const PendingWrite& write : writes) {
        outputs.push_back(std::make_unique<PreparedOutput>());
        if (!Prepare(write, *outputs.back())) {
            report.result = FileResult::kCannotWrite;
            report.failedPath = write.path;
            return report;
        }
    }
    bool anyDirect = false;
    for (const auto& output : outputs) {
        anyDirect |=
            output->method == WriteMethod::kDirect || output->method == WriteMethod::kDescriptor;
    }
    // A FIFO may wait for its reader indefinitely: the signals then stay deliverable.
    const SignalHold hold(!anyDirect);

    if (guard != nullptr && !guard->Unchanged()) {
        report.result = FileResult::kChanged;
        for (const PendingWrite& write : writes) {
            if (!SameTarget(write.path, guard->path())) continue;
            report.keptPath = KeepAside(guard->path(), write.content);
            if (report.keptPath.empty()) {
                report.result = FileResult::kCannotWrite;
                report.failedPath = write.path;
            }
        }
        return report;
    }

    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const bool laterOutputs = i + 1 < outputs.size();
        if (PutInPlace(*outputs[i], laterOutputs)) continue;
        for (std::size_t j = i; j-- > 0;) Undo(*outputs[j]);
        report.result = FileResult::kCannotWrite;
        report.failedPath = writes[i].path;
        for (const auto& output : outputs) {
            if (!output->backup.empty()) unlink(output->backup.c_str());
        }
        return report;
    }
    for (const auto& output : outputs) {
        if (!output->backup.empty()) unlink(output->backup.c_str());
    }
    return report;
}

WriteReport WriteFileSafely(const std::string& path, std::string_view content,
                            const LockedFile* guard) {
    const PendingWrite write{path, content};
    return WriteFilesTogether(std::span<const PendingWrite>(&write, 1), guard);
}

std::string NumberedName(std::string_view name, int number) {
    std::string numbered(name);
    if (number <= 1) return numbered;
    std::string suffix = "_";
    suffix += std::to_string(number);
    const std::size_t slash = numbered.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = numbered.rfind('.');
    // A leading dot names a hidden file; it is not an extension.
    if (dot == std::string::npos || dot <= nameStart) return numbered + suffix;
    numbered.insert(dot, suffix);
    return numbered;
}

FileResult WriteNewFile(const std::string& wanted,
                        const std::function<std::string(const std::string&)>& contentFor,
                        std::string& writtenName, unsigned mode) {
    writtenName.clear();
    for (int number = 1; number <= kMaxNumberedNames; ++number) {
        const std::string candidate = NumberedName(wanted, number);
        if (InspectPath(candidate) != PathKind::kMissing) continue;
        TemporaryFile temporary;
        if (!temporary.Create(FolderOf(candidate), static_cast<mode_t>(mode)) ||
            !temporary.Fill(contentFor(candidate))) {
            return FileResult::kCannotWrite;
        }
        bool existed = false;
        // Another run took the name since it was looked at: the next number.
        if (!RenameWithoutReplacing(temporary.path(), candidate, existed)) {
            if (existed) continue;
            return FileResult::kCannotWrite;
        }
        temporary.Released();
        FlushFolder(FolderOf(candidate));
        writtenName = candidate;
        return FileResult::kOk;
    }
    return FileResult::kCannotWrite;
}

unsigned PermissionsOf(const std::string& path) {
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0) return 0666;
    return static_cast<unsigned>(status.st_mode & 0666);
}

TextStyle DetectTextStyle(std::string_view content) {
    TextStyle style;
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    style.byteOrderMark = content.substr(0, kMark.size()) == kMark;
    const std::size_t start = style.byteOrderMark ? kMark.size() : 0;
    const std::size_t end = content.find('\n', start);
    style.crlf = end != std::string_view::npos && end > start && content[end - 1] == '\r';
    return style;
}

std::string JoinTextLines(const std::vector<std::string>& lines, TextStyle style) {
    const std::string_view lineEnd = style.crlf ? "\r\n" : "\n";
    std::size_t size = style.byteOrderMark ? 3 : 0;
    for (const std::string& line : lines) size += line.size() + lineEnd.size();
    std::string text;
    text.reserve(size);
    if (style.byteOrderMark) text += "\xEF\xBB\xBF";
    for (const std::string& line : lines) {
        text += line;
        text += lineEnd;
    }
    return text;
}

std::string JoinTextLinesLike(const std::vector<std::string>& lines, std::string_view original) {
    const TextStyle style = DetectTextStyle(original);
    if (style.byteOrderMark) original.remove_prefix(3);
    // The original's lines with their own ends, as SplitTextLines reads them.
    struct OriginalLine {
        std::string_view text;
        bool crlf;
    };
    std::vector<OriginalLine> before;
    while (!original.empty()) {
        const std::size_t end = original.find('\n');
        std::string_view line = original.substr(0, end);
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf) line.remove_suffix(1);
        before.push_back({line, end != std::string_view::npos ? crlf : style.crlf});
        original.remove_prefix(end == std::string_view::npos ? original.size() : end + 1);
    }
    // A rewrite inserts and changes a few lines and keeps the rest in order: a line is
    // matched with the next original line of the same text a few lines ahead at most.
    constexpr std::size_t kLookAhead = 4;
    std::size_t next = 0;
    std::size_t size = style.byteOrderMark ? 3 : 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    if (style.byteOrderMark) text += "\xEF\xBB\xBF";
    for (const std::string& line : lines) {
        bool crlf = style.crlf;
        for (std::size_t ahead = 0; ahead < kLookAhead && next + ahead < before.size(); ++ahead) {
            if (before[next + ahead].text != line) continue;
            crlf = before[next + ahead].crlf;
            next += ahead + 1;
            break;
        }
        text += line;
        text += crlf ? "\r\n" : "\n";
    }
    return text;
}
