// Reading ISF: the files of one shader (its .fs, the .vs beside it, its IMPORTED images) into a
// ShaderBundle, and a bundle into a Document. The plugin reads the same bundle from its payload,
// so files on disk and a converted plugin take the same path from the bundle on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "isf/document.h"
#include "isf/error.h"

namespace zelto::isf {

struct BundleFile {
    std::string name;   // as referenced by the shader (an IMPORTED PATH)
    std::string bytes;  // the file's content, undecoded
};

// The source files of one shader, as they were on disk.
struct ShaderBundle {
    std::string fragmentFileName;  // e.g. "Bright.fs"
    std::string fragmentText;
    std::string vertexFileName;  // e.g. "Bright.vs", empty when there is none
    std::string vertexText;
    std::vector<BundleFile> images;  // the IMPORTED files, in header order
    // Chosen at conversion, carried by the payload: what the undefined cases of built-ins give.
    UndefinedBuiltins undefinedBuiltins = UndefinedBuiltins::Pinned;
};

// Reads SHADER.fs, SHADER.vs when it exists beside it, and every IMPORTED file (relative to the
// shader's folder). Fails with a one-line reason for unreadable files or a broken header.
std::optional<ShaderBundle> ReadShaderFiles(const std::filesystem::path& fragmentPath, Error& error);

// Parses the header (both format versions), decodes the IMPORTED images, classifies the
// shader. Fails with the file name, the line of the fault when known, and the reason.
std::optional<Document> ParseDocument(const ShaderBundle& bundle, Error& error);

// ParseDocument in its two steps, for a converted plugin that answers a host's first questions
// (name, kind, parameters) before it needs any picture: the document with its IMPORTED images
// checked and named but not decoded, then their pixels decoded from the same bundle.
std::optional<Document> ParseDocumentHeader(const ShaderBundle& bundle, Error& error);
bool DecodeImportedImages(const ShaderBundle& bundle, Document& document, Error& error);

// ReadShaderFiles then ParseDocument.
std::optional<Document> LoadDocument(const std::filesystem::path& fragmentPath, Error& error);

}  // namespace zelto::isf
