// Whole-picture comparison for GL tests. A failing comparison writes the actual, expected and
// difference pictures as PNGs into the test output folder ("test_output" beside the test
// binary's working folder, or $ZELTO_TEST_OUTPUT_DIR) and names them in the failure message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/image.h"

namespace zelto::test {

// Every channel of every pixel within `tolerance` steps of 1/255. `name` names the files.
testing::AssertionResult ImagesNear(const host::Rgba8Image& actual, const host::Rgba8Image& expected,
                                    int tolerance, const std::string& name);

}  // namespace zelto::test
