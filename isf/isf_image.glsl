// ---------------------------------------------------------------- ISF image ISF_IMAGE_NAME
uniform vec2 isfSize_ISF_IMAGE_NAME;
uniform vec2 isfMaxUV_ISF_IMAGE_NAME;
uniform bool isfHostPicture_ISF_IMAGE_NAME;
vec4 isfNormPixel_ISF_IMAGE_NAME(vec2 normCoord)
{
    vec4 color = isfSampleClamped(ISF_IMAGE_SAMPLER, normCoord, isfSize_ISF_IMAGE_NAME, isfMaxUV_ISF_IMAGE_NAME);
    return ISF_IMAGE_AS_READ;
}
vec4 isfPixel_ISF_IMAGE_NAME(vec2 pixelCoord)
{
    return isfNormPixel_ISF_IMAGE_NAME(pixelCoord / max(isfSize_ISF_IMAGE_NAME, vec2(1.0)));
}
