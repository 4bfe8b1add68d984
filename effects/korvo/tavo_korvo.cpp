/*
 * Sets up the Korvo effect by registering its eight parameters, each with a default and a range,
 * and then handing the framework its GLSL source and options.
 */
#include "effects/korvo/tavo_korvo.h"

#include "korvo_glsl.h"

using ffglqs::ParamRange;

TAVO_Korvo::TAVO_Korvo() {
    AddParam(ParamRange::Create("Copies", 3.f, {1.f, 7.f}));
    AddParam(ParamRange::Create("Offset", 0.12f, {0.f, 0.4f}));
    AddParam(ParamRange::Create("Angle", 15.f, {0.f, 360.f}));
    AddParam(ParamRange::Create("Dispersion", 0.35f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Blur", 0.7f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Speed", 0.5f, {0.f, 3.f}));
    AddParam(ParamRange::Create("Volume_3D", 0.f, {0.f, 1.f}));
    AddParam(ParamRange::Create("Mix", 1.f, {0.f, 1.f}));
    zelto::FrameworkOptions options;
    // The GLSL text is passed with its explicit size instead of being read up to a terminator.
    options.source = std::string_view(zelto::glsl::kKorvo, zelto::glsl::kKorvoSize);
    options.make3D = true;
    options.autoMaterial = zelto::materials::kLight;
    options.scope = zelto::ScopeKind::kFullFrame;
    // At 0 the volume relighting does nothing: main programs for that case leave it out.
    options.featureSwitches = {"Volume_3D"};
    // SetupFramework comes last, once every parameter is registered and every option is set.
    SetupFramework(options);
}
