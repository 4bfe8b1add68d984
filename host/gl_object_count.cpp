/*
 * Counts live GL objects by probing every name from 1 to maxName with each glIs* query, one tally
 * per object kind. The equality operators and the text form let a leak check compare two
 * snapshots. A context with loaded entry points must be current.
 */
#include "host/gl_object_count.h"

#include <GL/glew.h>

namespace zelto::host {

// Two counts are equal only when all nine tallies match.
bool GlObjectCount::operator==(const GlObjectCount& other) const {
    return textures == other.textures && buffers == other.buffers && framebuffers == other.framebuffers &&
           renderbuffers == other.renderbuffers && vertexArrays == other.vertexArrays &&
           programs == other.programs && shaders == other.shaders && samplers == other.samplers &&
           queries == other.queries;
}

std::string GlObjectCount::ToString() const {
    return "textures " + std::to_string(textures) + ", buffers " + std::to_string(buffers) +
           ", framebuffers " + std::to_string(framebuffers) + ", renderbuffers " +
           std::to_string(renderbuffers) + ", vertex arrays " + std::to_string(vertexArrays) +
           ", programs " + std::to_string(programs) + ", shaders " + std::to_string(shaders) +
           ", samplers " + std::to_string(samplers) + ", queries " + std::to_string(queries);
}

GlObjectCount CountGlObjects(std::uint32_t maxName) {
    GlObjectCount count;
    // Costs nine GL calls per name, so 36,864 with the default of 4096. Names above maxName are
    // never seen. Each kind has its own namespace, so one number can count as, say, both a texture
    // and a buffer.
    for (GLuint name = 1; name <= maxName; ++name) {
        count.textures += glIsTexture(name) ? 1 : 0;
        count.buffers += glIsBuffer(name) ? 1 : 0;
        count.framebuffers += glIsFramebuffer(name) ? 1 : 0;
        count.renderbuffers += glIsRenderbuffer(name) ? 1 : 0;
        count.vertexArrays += glIsVertexArray(name) ? 1 : 0;
        count.programs += glIsProgram(name) ? 1 : 0;
        count.shaders += glIsShader(name) ? 1 : 0;
        count.samplers += glIsSampler(name) ? 1 : 0;
        count.queries += glIsQuery(name) ? 1 : 0;
    }
    return count;
}

}  // namespace zelto::host
