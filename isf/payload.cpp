// Sections: CRC-32, writing, reading (bounded at every step), files.
#include "isf/payload.h"

#include <array>
#include <fstream>

#include "isf/plugin_identity.h"

namespace zelto::isf {
namespace {

// 1: no options; 2: a u32 of options after the images (bit 0: undefined built-ins read as the
// reference renderer reads them). Plugins read both; the tool writes 1 unless an option is set.
constexpr std::uint32_t kPayloadFormatVersion = 1;
constexpr std::uint32_t kPayloadFormatWithOptions = 2;
constexpr std::uint32_t kOptionUndefinedAsReference = 1;
constexpr std::uint32_t kMaxImages = 64;

// ---------------------------------------------------------------- CRC-32
// The IEEE polynomial, reflected; catches any damage a copy or a download may do to the body.
std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) crc = table[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// ---------------------------------------------------------------- writing
void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFFu);
}

void PutU64(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFFu);
}

void PutString(std::string& out, std::string_view text) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

// ---------------------------------------------------------------- reading
class BoundedReader {
public:
    explicit BoundedReader(std::string_view bytes) : bytes_(bytes) {}

    bool U32(std::uint32_t& value) {
        if (bytes_.size() - position_ < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[position_ + i])) << (8 * i);
        }
        position_ += 4;
        return true;
    }

    bool String(std::string& text) {
        std::uint32_t size = 0;
        if (!U32(size) || bytes_.size() - position_ < size) return false;
        text.assign(bytes_.substr(position_, size));
        position_ += size;
        return true;
    }

    bool AtEnd() const { return position_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

std::uint64_t ReadU64(std::string_view bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

std::uint32_t ReadU32(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

bool Fail(Error& error, std::string message) {
    error.line = 0;
    error.message = std::move(message);
    return false;
}

// The body's size from the footer at the end of `tail`; false when there is no valid footer.
bool BodySize(std::string_view tail, std::uint64_t& bodySize, std::uint32_t& crc, Error& error) {
    if (tail.size() < kPayloadFooterSize) return Fail(error, "no ISF payload: the file is too short");
    const std::string_view footer = tail.substr(tail.size() - kPayloadFooterSize);
    if (footer.substr(12) != kPayloadMagic) return Fail(error, "no ISF payload: the file does not end with one");
    bodySize = ReadU64(footer.substr(0, 8));
    crc = ReadU32(footer.substr(8, 4));
    if (bodySize > kPayloadMaxBodySize) return Fail(error, "damaged ISF payload: its size is out of range");
    return true;
}

bool DecodeBody(std::string_view body, Payload& payload, Error& error) {
    BoundedReader reader(body);
    std::uint32_t version = 0;
    if (!reader.U32(version)) return Fail(error, "damaged ISF payload: truncated");
    if (version != kPayloadFormatVersion && version != kPayloadFormatWithOptions) {
        return Fail(error, "ISF payload format " + std::to_string(version) + " is not known to this plugin");
    }
    ShaderBundle& bundle = payload.bundle;
    std::uint32_t imageCount = 0;
    if (!reader.String(payload.pluginName) || !reader.String(payload.pluginId) ||
        !reader.String(bundle.fragmentFileName) || !reader.String(bundle.fragmentText) ||
        !reader.String(bundle.vertexFileName) || !reader.String(bundle.vertexText) || !reader.U32(imageCount)) {
        return Fail(error, "damaged ISF payload: truncated");
    }
    if (imageCount > kMaxImages) return Fail(error, "damaged ISF payload: too many images");
    for (std::uint32_t i = 0; i < imageCount; ++i) {
        BundleFile file;
        if (!reader.String(file.name) || !reader.String(file.bytes)) {
            return Fail(error, "damaged ISF payload: truncated");
        }
        bundle.images.push_back(std::move(file));
    }
    std::uint32_t options = 0;
    if (version == kPayloadFormatWithOptions && !reader.U32(options)) return Fail(error, "damaged ISF payload: truncated");
    if ((options & ~kOptionUndefinedAsReference) != 0) return Fail(error, "damaged ISF payload: unknown options");
    if ((options & kOptionUndefinedAsReference) != 0) bundle.undefinedBuiltins = UndefinedBuiltins::AsReference;
    if (!reader.AtEnd()) return Fail(error, "damaged ISF payload: bytes after its end");
    if (!IsValidPluginName(payload.pluginName) || !IsValidPluginId(payload.pluginId)) {
        return Fail(error, "damaged ISF payload: invalid plugin name or ID");
    }
    if (bundle.fragmentFileName.empty() || bundle.fragmentText.empty()) {
        return Fail(error, "damaged ISF payload: no shader");
    }
    return true;
}

}  // namespace

std::string EncodePayload(const Payload& payload) {
    std::string body;
    const std::uint32_t options =
        payload.bundle.undefinedBuiltins == UndefinedBuiltins::AsReference ? kOptionUndefinedAsReference : 0;
    PutU32(body, options != 0 ? kPayloadFormatWithOptions : kPayloadFormatVersion);
    PutString(body, payload.pluginName);
    PutString(body, payload.pluginId);
    PutString(body, payload.bundle.fragmentFileName);
    PutString(body, payload.bundle.fragmentText);
    PutString(body, payload.bundle.vertexFileName);
    PutString(body, payload.bundle.vertexText);
    PutU32(body, static_cast<std::uint32_t>(payload.bundle.images.size()));
    for (const BundleFile& file : payload.bundle.images) {
        PutString(body, file.name);
        PutString(body, file.bytes);
    }
    if (options != 0) PutU32(body, options);
    return body + PayloadFooter(body);
}

std::string PayloadFooter(std::string_view body) {
    std::string footer;
    PutU64(footer, body.size());
    PutU32(footer, Crc32(body));
    footer += kPayloadMagic;
    return footer;
}

std::optional<Payload> DecodePayload(std::string_view fileBytes, Error& error) {
    std::uint64_t bodySize = 0;
    std::uint32_t crc = 0;
    if (!BodySize(fileBytes, bodySize, crc, error)) return std::nullopt;
    if (bodySize > fileBytes.size() - kPayloadFooterSize) {
        Fail(error, "damaged ISF payload: larger than the file");
        return std::nullopt;
    }
    const std::string_view body =
        fileBytes.substr(fileBytes.size() - kPayloadFooterSize - static_cast<std::size_t>(bodySize),
                         static_cast<std::size_t>(bodySize));
    if (Crc32(body) != crc) {
        Fail(error, "damaged ISF payload: checksum mismatch");
        return std::nullopt;
    }
    Payload payload;
    if (!DecodeBody(body, payload, error)) return std::nullopt;
    return payload;
}

// ---------------------------------------------------------------- files
std::optional<Payload> ReadPayloadFromFile(const std::filesystem::path& modulePath, Error& error) {
    std::ifstream stream(modulePath, std::ios::binary | std::ios::ate);
    if (!stream) {
        Fail(error, "cannot open the plugin file to read its ISF payload");
        return std::nullopt;
    }
    const std::streamoff fileSize = stream.tellg();
    if (fileSize < static_cast<std::streamoff>(kPayloadFooterSize)) {
        Fail(error, "no ISF payload: the file is too short");
        return std::nullopt;
    }
    std::string footer(kPayloadFooterSize, '\0');
    stream.seekg(fileSize - static_cast<std::streamoff>(kPayloadFooterSize));
    if (!stream.read(footer.data(), static_cast<std::streamsize>(footer.size()))) {
        Fail(error, "cannot read the plugin file's ISF payload");
        return std::nullopt;
    }
    std::uint64_t bodySize = 0;
    std::uint32_t crc = 0;
    if (!BodySize(footer, bodySize, crc, error)) return std::nullopt;
    if (bodySize > static_cast<std::uint64_t>(fileSize) - kPayloadFooterSize) {
        Fail(error, "damaged ISF payload: larger than the file");
        return std::nullopt;
    }
    std::string tail(static_cast<std::size_t>(bodySize) + kPayloadFooterSize, '\0');
    stream.seekg(fileSize - static_cast<std::streamoff>(tail.size()));
    if (!stream.read(tail.data(), static_cast<std::streamsize>(tail.size()))) {
        Fail(error, "cannot read the plugin file's ISF payload");
        return std::nullopt;
    }
    return DecodePayload(tail, error);
}

bool WritePluginWithPayload(const std::filesystem::path& hostModulePath, const Payload& payload,
                            const std::filesystem::path& outputPath, Error& error) {
    error = Error{outputPath.filename().string(), 0, {}};
    std::ifstream host(hostModulePath, std::ios::binary);
    if (!host) return Fail(error, "cannot read the ISF host plugin " + hostModulePath.string());
    std::string module((std::istreambuf_iterator<char>(host)), std::istreambuf_iterator<char>());
    if (module.size() >= kPayloadFooterSize &&
        std::string_view(module).substr(module.size() - kPayloadMagic.size()) == kPayloadMagic) {
        return Fail(error, "the ISF host plugin " + hostModulePath.filename().string() +
                               " already carries a payload (a converted plugin, not the host)");
    }
    std::filesystem::path temporary = outputPath;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string appended = EncodePayload(payload);
        if (!out || !out.write(module.data(), static_cast<std::streamsize>(module.size())) ||
            !out.write(appended.data(), static_cast<std::streamsize>(appended.size())) || !out.flush()) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return Fail(error, "cannot write " + outputPath.string());
        }
    }
    std::error_code code;
    std::filesystem::rename(temporary, outputPath, code);
    if (code) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return Fail(error, "cannot write " + outputPath.string() + " (" + code.message() + ")");
    }
    return true;
}

}  // namespace zelto::isf
