// Korvo: up to seven colour-split, blurred, screen-blended copies of the picture along an
// animated direction. The effect is its eight parameters and its GLSL source; everything
// else comes from FXBase.
#pragma once

#include "framework/fx_base.h"

class TAVO_Korvo : public zelto::FXBase {
public:
    TAVO_Korvo();
};
