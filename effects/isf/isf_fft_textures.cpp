/*
 * Keeps one single-row float texture per FFT buffer parameter, keyed by ISF input index, in step
 * with that buffer's bins. Add uploads the bins once and records the buffer's revision. Update
 * re-uploads only the buffers whose revision has moved, so it belongs after the buffers change and
 * before drawing. Texture and Bins look an entry up by input index and give 0 when none matches,
 * and Release deletes every texture and forgets all entries.
 */
#include "effects/isf/isf_fft_textures.h"

#include <utility>

#include "sdk/gl_scopes.h"

namespace zelto {

bool IsfFftTextures::Add(int inputIndex, const ffglqs::ParamBuffer* buffer) {
    Entry entry;
    entry.inputIndex = inputIndex;
    entry.buffer = buffer;
    // Recording the revision copied now lets Update skip this buffer until its revision changes.
    entry.copiedRevision = buffer->Revision();
    const std::vector<float>& bins = buffer->Bins();
    if (!entry.texture.Create(static_cast<int>(bins.size()), 1, GL_R32F, GL_RED, GL_FLOAT, bins.data())) return false;
    {
        // A shader may read the magnitude from any colour channel, or the whole colour as a grey.
        ffglex::ScopedTexture2D bound(entry.texture.Name());
        const GLint grey[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, grey);
    }
    entries_.push_back(std::move(entry));
    return true;
}

void IsfFftTextures::Update() {
    for (Entry& entry : entries_) {
        if (entry.buffer->Revision() == entry.copiedRevision) continue;
        const std::vector<float>& bins = entry.buffer->Bins();
        entry.texture.Update(0, 0, static_cast<int>(bins.size()), 1, GL_RED, GL_FLOAT, bins.data());
        entry.copiedRevision = entry.buffer->Revision();
    }
}

const IsfFftTextures::Entry* IsfFftTextures::Find(int inputIndex) const {
    for (const Entry& entry : entries_)
        if (entry.inputIndex == inputIndex) return &entry;
    return nullptr;
}

GLuint IsfFftTextures::Texture(int inputIndex) const {
    const Entry* entry = Find(inputIndex);
    return entry != nullptr ? entry->texture.Name() : 0;
}

int IsfFftTextures::Bins(int inputIndex) const {
    const Entry* entry = Find(inputIndex);
    // The count is read from the buffer at the time of the call, not from the texture.
    return entry != nullptr ? static_cast<int>(entry->buffer->Bins().size()) : 0;
}

void IsfFftTextures::Release() {
    for (Entry& entry : entries_) entry.texture.Release();
    entries_.clear();
}

}  // namespace zelto
