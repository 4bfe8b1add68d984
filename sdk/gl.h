// The one place the GL headers come from: GLEW's loader declarations for OpenGL 4.1 core.
#pragma once

#include <GL/glew.h>
