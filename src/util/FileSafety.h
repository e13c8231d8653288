#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one layer that touches a user's files. Every rule here exists because a user's
// file must never be lost, half-written, silently replaced or given away:
// - what exists is decided by lstat/stat, never by opening (a FIFO would hang);
// - outputs are written to a temporary file beside the real target, flushed, renamed
//   over it and the folder flushed; links are written through, not replaced;
// - FIFOs and devices are written to directly, a descriptor named by /dev/stdout or
//   /dev/fd/N through that descriptor, a file with several hard links in place;
// - a replaced file keeps its mode (and, for root, its owner and group);
// - temporary files are removed when the program is stopped by SIGINT, SIGTERM or SIGHUP;
// - a command file's read-modify-write holds a lock and notices an editor's save.
// Nothing here throws; each operation reports a FileResult, and the caller words it.

enum class FileResult : std::uint8_t {
    kOk,
    kCannotRead,   // missing, a folder, a read error
    kTooLarge,     // an input over its size limit, refused before it was read whole
    kCannotWrite,  // not writable, disk full, read-only, I/O error; the old content is intact
    kChanged,      // changed by someone else since it was read; nothing was written back
};

// Command files and MIDI files larger than this are refused rather than read.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} * 1024 * 1024;

enum class PathKind : std::uint8_t {
    kMissing,
    kRegular,
    kDirectory,
    kSpecial,       // FIFO, device or socket
    kDanglingLink,  // a symbolic link whose target does not exist
};

// What a path names, links followed; decided with lstat/stat, never by opening.
PathKind InspectPath(const std::string& path);

// True when writing `path` would replace something the user has, so -o is needed:
// a regular file, a folder or a dangling link. A FIFO or a device is written to
// directly, so it needs no -o.
bool OutputNeedsOverwrite(const std::string& path);

// True when both paths name one file on disk: the same device and inode after
// following links, so "./a", "/abs/a", a link to a and a hard link of a are all a.
// False when either does not exist.
bool SameFileOnDisk(const std::string& first, const std::string& second);

// The descriptor of this process that `path` names (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/<this process>/fd/N, or a link to one of them) when that
// descriptor is open; -1 otherwise. An output named so is written through the descriptor
// itself: after what is already there, never truncated or replaced, and without -o.
int OpenDescriptorNamedBy(const std::string& path);

// The path a write to `path` really changes: symbolic links followed one by one, also
// when the last target does not exist yet. Empty for a loop of links.
std::string ResolveWriteTarget(const std::string& path);

// Reads the whole file into `out`, at most `limit` bytes: a larger regular file is
// refused before a byte is read, and an endless source (/dev/zero, a FIFO) stops at
// the limit. Folders and read errors give kCannotRead; `out` is then empty.
FileResult ReadWholeFile(const std::string& path, std::string& out,
                         std::size_t limit = kMaxInputBytes);

// The first `count` bytes of a regular file (fewer when it is shorter). A FIFO, a device
// or a folder gives kCannotRead without waiting: it is opened without blocking and looked
// at before a byte is read.
FileResult ReadRegularFileStart(const std::string& path, std::size_t count, std::string& out);

// ReadWholeFile for a descriptor already open, such as standard input, from its position:
// an endless or oversized stream stops at the limit with kTooLarge.
FileResult ReadDescriptor(int fd, std::string& out, std::size_t limit = kMaxInputBytes);

// Whether `path` could be written now, checked before any work is done: a folder, a
// file the user may not write, a read-only file system or a folder that refuses the
// temporary file give kCannotWrite.
FileResult CheckWritable(const std::string& path);

// A command file read for a read-modify-write. From Open until destruction it holds an
// exclusive advisory lock, so two runs of the program rewrite one file one after the
// other; it remembers what was read (inode, size, modification time, a hash of the
// bytes) so that a change by anything else, such as an editor's save, is noticed
// before writing back.
class LockedFile {
public:
    LockedFile() = default;
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // Locks, then reads the file as ReadWholeFile does. Waits while another run holds
    // the lock, and follows the file when that run replaced it meanwhile.
    FileResult Open(const std::string& path, std::size_t limit = kMaxInputBytes);

    const std::string& path() const { return path_; }
    const std::string& content() const { return content_; }
    // For a run that will not write the file back: frees the text read, keeping the
    // lock and a digest of the text, by which Unchanged() still compares the bytes.
    void ReleaseContent();

    // True when the file on disk is still exactly what Open read.
    bool Unchanged() const;

private:
    std::string path_;
    std::string content_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    std::int64_t modifiedNs_ = 0;
    bool regular_ = true;
    std::optional<std::uint64_t> releasedDigest_;  // set once the text was let go
};

// One output of a write: the whole content is in memory before anything is written.
struct PendingWrite {
    std::string path;
    std::string_view content;
};

struct WriteReport {
    FileResult result = FileResult::kOk;
    std::string failedPath;  // the output that could not be written (kCannotWrite)
    std::string keptPath;    // kChanged: where the content meant for the guarded file is
};

// Writes every output or none. Each is first made complete and flushed (a temporary file
// beside its target; in memory for a target rewritten in place); then they are put in
// place in the order given; if one fails, those already replaced get their old content
// back. When `guard` names one of the outputs and that file changed since it was read,
// nothing is written, and its new content is kept as "NAME.vorlax-new" (numbered when
// that exists). SIGINT, SIGTERM and SIGHUP wait while the outputs are put in place.
WriteReport WriteFilesTogether(std::span<const PendingWrite> writes,
                               const LockedFile* guard = nullptr);

// One output, the same rules.
WriteReport WriteFileSafely(const std::string& path, std::string_view content,
                            const LockedFile* guard = nullptr);

// `name` for number 1, else the number after "_" before the extension of the last
// path component: "song_1.txt" -> "song_1_2.txt", "dir.v/song" -> "dir.v/song_2".
std::string NumberedName(std::string_view name, int number);

// Writes a new file that never replaces an existing one: the first of `wanted`,
// NumberedName(wanted, 2), ... that does not exist, taken atomically even against a run
// doing the same at once. The content may name the file, so it is asked for per name.
// `writtenName` receives the name used. The file is created with `mode` less the umask;
// a file made from a private one (a melody beside a command file only its owner may
// read) passes that file's permission bits (PermissionsOf).
FileResult WriteNewFile(const std::string& wanted,
                        const std::function<std::string(const std::string&)>& contentFor,
                        std::string& writtenName, unsigned mode = 0666);

// The permission bits of a file (links followed), 0666 when it cannot be looked at.
unsigned PermissionsOf(const std::string& path);

// How a text file ends its lines and whether it starts with a UTF-8 byte-order mark,
// so that a rewrite in place keeps both.
struct TextStyle {
    bool crlf = false;           // the first line ends with CR LF
    bool byteOrderMark = false;  // the file starts with EF BB BF
};

TextStyle DetectTextStyle(std::string_view content);

// The lines, each followed by the style's line end, after the mark when it has one.
std::string JoinTextLines(const std::vector<std::string>& lines, TextStyle style);

// The lines of a rewrite of `original` in place, in its style (DetectTextStyle), except
// that a line copied unchanged from it keeps the line end it had there: a file whose
// lines end in mixed ways keeps them, and only new or changed lines take the first
// line's end.
std::string JoinTextLinesLike(const std::vector<std::string>& lines, std::string_view original);

// Removes the temporary files still being written when SIGINT, SIGTERM or SIGHUP
// arrives, then lets the signal end the program as it would have. Writes install it
// themselves; calling it at start-up makes it cover the whole run. A signal the
// program was started with ignored stays ignored.
void InstallTemporaryFileCleanup();
