/*
 * Pulls the MusicXML score out of a compressed .mxl ZIP archive. ReadMxl has Directory locate the
 * end-of-central-directory record and list the entries. It then looks up META-INF/container.xml to
 * learn which entry is the score, or falls back to the first .musicxml or .xml file outside
 * META-INF, and hands that entry to Unpack. Unpack checks the entry's local header, then copies a
 * stored entry or inflates a deflated one with zlib; any failure comes back as an MxlScore with ok
 * false and a reason.
 */
#include "charts/Mxl.h"

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "charts/Xml.h"

namespace {

// Far more entries than a score archive holds (a score, its container, a few pictures).
constexpr std::size_t kMostEntries = 4096;

// Little-endian fields as ZIP stores them; the caller must already know that the bytes from `at`
// onward exist.
std::uint32_t Read16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

std::uint32_t Read32(std::string_view bytes, std::size_t at) {
    return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// One central-directory record: bit 0 of flags marks encryption, method 0 is stored and 8 is
// deflate, and localHeader is the offset of the entry's local header from the archive's start.
struct Entry {
    std::string name;
    std::uint32_t flags = 0;
    std::uint32_t method = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t localHeader = 0;
};

constexpr std::string_view kDamaged = "it is damaged or no ZIP archive";

// The archive's central directory; none when it cannot be found whole.
std::optional<std::vector<Entry>> Directory(std::string_view zip) {
    // Scans backward from the last place the 22-byte end record can start, matching its signature,
    // for at most 65535 bytes; in a 100-byte file the search runs from offset 78 down to 0.
    constexpr std::size_t kEndSize = 22;
    if (zip.size() < kEndSize) return std::nullopt;
    // The end record stands last, after a comment of at most 65535 bytes.
    std::size_t end = zip.size() - kEndSize;
    const std::size_t lowest = end > 65535 ? end - 65535 : 0;
    while (zip.substr(end, 4) != std::string_view("PK\x05\x06", 4)) {
        if (end == lowest) return std::nullopt;
        --end;
    }
    // Entry count, directory size and directory offset. A directory claiming to run into the end
    // record, or to hold more than kMostEntries entries, is refused.
    const std::uint32_t count = Read16(zip, end + 10);
    const std::uint32_t directorySize = Read32(zip, end + 12);
    const std::uint32_t directoryStart = Read32(zip, end + 16);
    if (count > kMostEntries || std::size_t{directoryStart} + directorySize > end) {
        return std::nullopt;
    }
    std::vector<Entry> entries;
    std::size_t at = directoryStart;
    const std::size_t directoryEnd = std::size_t{directoryStart} + directorySize;
    for (std::uint32_t i = 0; i < count; ++i) {
        constexpr std::size_t kHeaderSize = 46;
        // Each record is 46 fixed bytes followed by name, extra field and comment. The fixed part
        // and the name must lie within the directory, and the next record starts past all three.
        if (at + kHeaderSize > directoryEnd) return std::nullopt;
        if (zip.substr(at, 4) != std::string_view("PK\x01\x02", 4)) return std::nullopt;
        Entry entry;
        entry.flags = Read16(zip, at + 8);
        entry.method = Read16(zip, at + 10);
        entry.packedSize = Read32(zip, at + 20);
        entry.size = Read32(zip, at + 24);
        const std::size_t nameSize = Read16(zip, at + 28);
        const std::size_t extraSize = Read16(zip, at + 30);
        const std::size_t commentSize = Read16(zip, at + 32);
        entry.localHeader = Read32(zip, at + 42);
        if (at + kHeaderSize + nameSize > directoryEnd) return std::nullopt;
        entry.name = std::string(zip.substr(at + kHeaderSize, nameSize));
        entries.push_back(std::move(entry));
        at += kHeaderSize + nameSize + extraSize + commentSize;
    }
    return entries;
}

// The unpacked bytes of an entry, or the reason they cannot be had.
MxlScore Unpack(std::string_view zip, const Entry& entry) {
    MxlScore result;
    if ((entry.flags & 1U) != 0) {
        result.reason = "its score is encrypted";
        return result;
    }
    // A packed size of 0xFFFFFFFF marks a ZIP64 entry, whose real sizes are stored elsewhere.
    if (entry.size > kMostMxlScoreBytes || entry.packedSize == 0xFFFFFFFFU) {
        result.reason = "its score is larger than 64 MB unpacked";
        return result;
    }
    constexpr std::size_t kLocalSize = 30;
    const std::size_t local = entry.localHeader;
    if (local + kLocalSize > zip.size() ||
        zip.substr(local, 4) != std::string_view("PK\x03\x04", 4)) {
        result.reason = std::string(kDamaged);
        return result;
    }
    // The data follows the local header's own name and extra lengths, which can differ from the
    // central record's, so they are read here.
    const std::size_t start =
        local + kLocalSize + Read16(zip, local + 26) + Read16(zip, local + 28);
    if (start > zip.size() || zip.size() - start < entry.packedSize) {
        result.reason = std::string(kDamaged);
        return result;
    }
    const std::string_view packed = zip.substr(start, entry.packedSize);
    if (entry.method == 0) {
        // A stored entry must have equal packed and unpacked sizes.
        if (entry.packedSize != entry.size) {
            result.reason = std::string(kDamaged);
            return result;
        }
        result.text = std::string(packed);
        result.ok = true;
        return result;
    }
    if (entry.method != 8) {
        result.reason = "its score is packed by a method other than deflate";
        return result;
    }
    // One byte more than the directory promises: a stream that fills it is lying.
    std::string text(std::size_t{entry.size} + 1, '\0');
    z_stream stream{};
    // Negative window bits make zlib read raw deflate data without a zlib header, as ZIP stores
    // it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        result.reason = "its score cannot be unpacked";
        return result;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(text.data());
    stream.avail_out = static_cast<uInt>(text.size());
    const int status = inflate(&stream, Z_FINISH);
    const uLong unpacked = stream.total_out;
    inflateEnd(&stream);
    // Too little output, output beyond the recorded size, or a stream that does not end all give
    // the damaged reason; the extra byte is cut off only after this check.
    if (status != Z_STREAM_END || unpacked != entry.size) {
        result.reason = std::string(kDamaged);
        return result;
    }
    text.resize(entry.size);
    result.text = std::move(text);
    result.ok = true;
    return result;
}

// The first entry with exactly this name, compared byte for byte.
const Entry* Find(const std::vector<Entry>& entries, std::string_view name) {
    for (const Entry& entry : entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

bool EndsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

}  // namespace

// Checks only the local-header signature at the very start of the bytes.
bool LooksLikeZip(std::string_view bytes) {
    return bytes.starts_with(std::string_view("PK\x03\x04", 4));
}

MxlScore ReadMxl(std::string_view archive) {
    MxlScore result;
    const std::optional<std::vector<Entry>> entries = Directory(archive);
    if (!entries) {
        result.reason = std::string(kDamaged);
        return result;
    }
    const Entry* score = nullptr;
    // With a container, the first rootfile whose media type is empty or mentions musicxml, and
    // whose full-path names an entry, is taken. A container that cannot be unpacked returns its
    // own reason.
    if (const Entry* container = Find(*entries, "META-INF/container.xml")) {
        const MxlScore read = Unpack(archive, *container);
        if (!read.ok) return read;
        const std::optional<XmlElement> root = ReadXml(read.text);
        const XmlElement* rootFiles = root ? root->Child("rootfiles") : nullptr;
        if (rootFiles != nullptr) {
            for (const XmlElement& rootFile : rootFiles->children) {
                if (rootFile.name != "rootfile") continue;
                const std::string type = rootFile.Attribute("media-type").value_or("");
                if (!type.empty() && type.find("musicxml") == std::string::npos) continue;
                score = Find(*entries, rootFile.Attribute("full-path").value_or(""));
                if (score != nullptr) break;
            }
        }
        if (score == nullptr) {
            result.reason = "its META-INF/container.xml names no score the archive holds";
            return result;
        }
    } else {
        // Without a container: the one score beside it, as some programs write.
        for (const Entry& entry : *entries) {
            // The first .musicxml or .xml entry outside META-INF, in directory order, is taken.
            if (entry.name.starts_with("META-INF/")) continue;
            if (EndsWith(entry.name, ".musicxml") || EndsWith(entry.name, ".xml")) {
                score = &entry;
                break;
            }
        }
        if (score == nullptr) {
            result.reason = "it holds no META-INF/container.xml and no score";
            return result;
        }
    }
    return Unpack(archive, *score);
}
