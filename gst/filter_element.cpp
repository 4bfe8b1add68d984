/*
 * Builds a GstGLFilter subclass that runs an FFGL effect on one GL video input. The GL base filter
 * calls GlStart, GlSetCaps and GlStop on its GL thread; these start the element's FfglSession,
 * size its instance to the output caps, and stop it. Before each buffer, BeforeTransform syncs the
 * controlled properties and stores the buffer's running time in the instance struct. FilterTexture
 * then hands that time, as host time, to ElementCore::Render together with the single input
 * texture and the output texture.
 */
#include "gst/filter_element.h"


#include "gst/loaded_plugin.h"

#define GST_CAT_DEFAULT zelto_ffgl_debug

namespace zelto::gst {
namespace {

// Class struct: the GL filter class, then the per-type data that ClassInit stores so that
// InstanceInit, which receives only the class, can build each element's ElementCore.
struct FilterClass {
    GstGLFilterClass parent;
    ElementClassData* data;
};

// Instance struct with the parent first, so the GstGLFilter and GstBaseTransform pointers the
// callbacks receive can be reinterpreted as a Filter.
struct Filter {
    GstGLFilter parent;
    double runningSeconds;  // of the buffer being filtered
};

// The parent type's class, through which each handler here chains up to GstGLFilter's own.
GstGLFilterClass* ParentClass(gpointer object) {
    return static_cast<GstGLFilterClass*>(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)));
}

gboolean GlStart(GstGLBaseFilter* base) {
    GstGLBaseFilterClass* parent = GST_GL_BASE_FILTER_CLASS(ParentClass(base));
    // The parent's gl_start runs first, so the context exists before the session checks it and
    // loads the plugin. A failure from either one fails the start.
    if (parent->gl_start != nullptr && !parent->gl_start(base)) return FALSE;
    return ElementCore::Of(base)->Session().Start(base->context) ? TRUE : FALSE;
}

void GlStop(GstGLBaseFilter* base) {
    // The session is stopped before chaining up, the reverse of GlStart's order.
    ElementCore::Of(base)->Session().Stop();
    GstGLBaseFilterClass* parent = GST_GL_BASE_FILTER_CLASS(ParentClass(base));
    if (parent->gl_stop != nullptr) parent->gl_stop(base);
}

// The instance is made (or resized) as soon as the output size is known on the GL context.
gboolean GlSetCaps(GstGLBaseFilter* base, GstCaps* incaps, GstCaps* outcaps) {
    GstGLBaseFilterClass* parent = GST_GL_BASE_FILTER_CLASS(ParentClass(base));
    if (parent->gl_set_caps != nullptr && !parent->gl_set_caps(base, incaps, outcaps)) return FALSE;
    const GstVideoInfo& out = GST_GL_FILTER(base)->out_info;
    // The instance takes the output size, not the input's. A failing Configure makes the caps
    // refused.
    return ElementCore::Of(base)->Configure(static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&out)),
                                            static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&out)))
               ? TRUE
               : FALSE;
}

// Before each buffer: the controller's values for its stream time, and its running time, which
// is the plugin's host time.
void BeforeTransform(GstBaseTransform* transform, GstBuffer* buffer) {
    const GstClockTime timestamp = GST_BUFFER_PTS(buffer);
    const GstClockTime streamTime = gst_segment_to_stream_time(&transform->segment, GST_FORMAT_TIME, timestamp);
    // Controlled properties are synced only when the PTS maps into the segment; otherwise they
    // keep their last values.
    if (GST_CLOCK_TIME_IS_VALID(streamTime)) gst_object_sync_values(GST_OBJECT(transform), streamTime);
    const GstClockTime runningTime = gst_segment_to_running_time(&transform->segment, GST_FORMAT_TIME, timestamp);
    // With a segment starting at 10 s, base 0 and rate 1, a PTS of 12 s gives a running time of 2
    // s, so runningSeconds is 2.0. An invalid running time gives 0.0.
    reinterpret_cast<Filter*>(transform)->runningSeconds =
        GST_CLOCK_TIME_IS_VALID(runningTime) ? static_cast<double>(runningTime) / GST_SECOND : 0.0;
}

gboolean FilterTexture(GstGLFilter* filter, GstGLMemory* input, GstGLMemory* output) {
    ElementCore* core = ElementCore::Of(filter);
    // The element's input vector, asked for with one slot. It is filled again on every buffer with
    // the input texture at the input caps size, which may differ from the output size sent
    // alongside it.
    std::vector<std::optional<SessionInput>>& inputs = core->Inputs(1);
    inputs[0] = SessionInput{gst_gl_memory_get_texture_id(input),
                             static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&filter->in_info)),
                             static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&filter->in_info))};
    return core->Render(inputs, gst_gl_memory_get_texture_id(output),
                                           static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&filter->out_info)),
                                           static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&filter->out_info)),
                                           reinterpret_cast<Filter*>(filter)->runningSeconds)
               ? TRUE
               : FALSE;
}

void ClassInit(gpointer klass, gpointer classData) {
    auto* data = static_cast<ElementClassData*>(classData);
    static_cast<FilterClass*>(klass)->data = data;
    InstallElementClass(G_OBJECT_CLASS(klass), *data, "Filter/Effect/Video");
    gst_gl_filter_add_rgba_pad_templates(GST_GL_FILTER_CLASS(klass));
    GST_BASE_TRANSFORM_CLASS(klass)->before_transform = &BeforeTransform;
    auto* base = GST_GL_BASE_FILTER_CLASS(klass);
    // Only desktop OpenGL 3 or later contexts are accepted here; Start in the session then checks
    // the context for 4.1 core.
    base->supported_gl_api = GST_GL_API_OPENGL3;
    base->gl_start = &GlStart;
    base->gl_stop = &GlStop;
    base->gl_set_caps = &GlSetCaps;
    GST_GL_FILTER_CLASS(klass)->filter_texture = &FilterTexture;
}

void InstanceInit(GTypeInstance* instance, gpointer klass) {
    ElementClassData* data = static_cast<FilterClass*>(klass)->data;
    // Each instance gets its own ElementCore, built from the type's data and attached to the
    // GObject so that ElementCore::Of can find it from any callback.
    ElementCore::Attach(instance, new ElementCore(*data, GST_ELEMENT(instance)));
}

}  // namespace

GType RegisterFilterType(ElementClassData& data) {
    // Passes both struct sizes so that GObject allocates the extra fields of the class and of each
    // instance.
    return RegisterElementType(GST_TYPE_GL_FILTER, data, sizeof(FilterClass), sizeof(Filter), &ClassInit, &InstanceInit);
}

}  // namespace zelto::gst
