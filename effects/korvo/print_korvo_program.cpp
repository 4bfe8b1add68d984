// Build-time helper: writes the complete fragment text of Korvo's main program (SDK header,
// parameter declarations and the composed text), so the build can validate it with
// glslangValidator before any host sees it.
#include <cstdio>

#include "effects/korvo/tavo_korvo.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.frag>\n", argv[0]);
        return 2;
    }
    const TAVO_Korvo korvo;
    const std::string text = korvo.BuildFragmentText(korvo.FragmentText());
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
