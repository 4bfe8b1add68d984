/*
 * Registers a GstGLBaseSrc subclass for an FFGL source plugin. ClassInit installs the plugin's
 * properties plus an extra "is-live" one and hooks fixate, start and the GL callbacks, and
 * InstanceInit attaches an ElementCore to each instance. GlStart starts the core's session on the
 * base class's GL context and sizes it to the negotiated caps. FillGlMemory renders each frame
 * into the output texture at a host time, and GlStop ends the session. Source keeps its own time
 * offset, so the time given to the plugin and to controlled properties keeps growing when the base
 * class restarts its running time.
 */
#include "gst/source_element.h"

#include <gst/video/video.h>

#include "gst/loaded_plugin.h"

#define GST_CAT_DEFAULT zelto_ffgl_debug

namespace zelto::gst {
namespace {

// The class data is stored per class by ClassInit, so instances and property handlers reach the
// plan through their class.
struct SourceClass {
    GstGLBaseSrcClass parent;
    ElementClassData* data;
};

// The parent comes first, so the GstGLBaseSrc and GTypeInstance pointers the callbacks receive can
// be cast to Source.
struct Source {
    GstGLBaseSrc parent;
    // GstGLBaseSrc starts its running time again at 0 when the caps change; the host time goes
    // on from where it was.
    GstClockTime lastRunningTime;
    GstClockTime lastEndTime;  // of the last frame: its running time and duration
    // The sum of lastEndTime at each restart of running time, added to running time to give the
    // host time.
    GstClockTime timeOffset;
};

// Looked up from the instance's class at each call, since no parent-class pointer is stored.
GstGLBaseSrcClass* ParentClass(gpointer object) {
    return static_cast<GstGLBaseSrcClass*>(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)));
}

// What a source offers when nothing downstream asks for more: 1280x720 at 30 frames a second.
GstCaps* Fixate(GstBaseSrc* base, GstCaps* caps) {
    // Fixating changes the caps, so they must be writable first.
    caps = gst_caps_make_writable(caps);
    GstStructure* structure = gst_caps_get_structure(caps, 0);
    gst_structure_fixate_field_nearest_int(structure, "width", 1280);
    gst_structure_fixate_field_nearest_int(structure, "height", 720);
    gst_structure_fixate_field_nearest_fraction(structure, "framerate", 30, 1);
    if (gst_structure_has_field(structure, "pixel-aspect-ratio")) {
        gst_structure_fixate_field_nearest_fraction(structure, "pixel-aspect-ratio", 1, 1);
    }
    // The base class fixates whatever fields are left.
    return GST_BASE_SRC_CLASS(ParentClass(base))->fixate(base, caps);
}

// The parent's GL start runs first, since the session starts on base->context. A failed session
// start or Configure fails the start.
gboolean GlStart(GstGLBaseSrc* base) {
    GstGLBaseSrcClass* parent = ParentClass(base);
    if (parent->gl_start != nullptr && !parent->gl_start(base)) return FALSE;
    ElementCore* core = ElementCore::Of(base);
    if (!core->Session().Start(base->context)) return FALSE;
    return core->Configure(static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&base->out_info)),
                           static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&base->out_info)))
               ? TRUE
               : FALSE;
}

void GlStop(GstGLBaseSrc* base) {
    // The session ends before the parent's own GL stop runs, the reverse of GlStart.
    ElementCore::Of(base)->Session().Stop();
    GstGLBaseSrcClass* parent = ParentClass(base);
    if (parent->gl_stop != nullptr) parent->gl_stop(base);
}

gboolean FillGlMemory(GstGLBaseSrc* base, GstGLMemory* memory) {
    auto* source = reinterpret_cast<Source*>(base);
    // Running time below the last frame's means the base class started again at 0. The offset
    // grows by the end of the last frame: at 30 fps a last frame at 2.0 s ends near 2.0333 s, so a
    // new frame at 0 gets host time 2.0333 s.
    if (GST_CLOCK_TIME_IS_VALID(source->lastRunningTime) && base->running_time < source->lastRunningTime) {
        source->timeOffset += source->lastEndTime;
    }
    const gint rateNumerator = GST_VIDEO_INFO_FPS_N(&base->out_info);
    const gint rateDenominator = GST_VIDEO_INFO_FPS_D(&base->out_info);
    source->lastRunningTime = base->running_time;
    // The frame lasts GST_SECOND × D / N; a rate numerator of 0 gives a duration of 0.
    source->lastEndTime = base->running_time + (rateNumerator > 0 ? gst_util_uint64_scale_int(GST_SECOND, rateDenominator,
                                                                                             rateNumerator)
                                                                  : 0);
    const GstClockTime hostTime = source->timeOffset + base->running_time;
    // Controlled properties are set to their values at this frame's time before it is rendered.
    gst_object_sync_values(GST_OBJECT(base), hostTime);
    ElementCore* core = ElementCore::Of(base);
    return core->Render(core->Inputs(0), gst_gl_memory_get_texture_id(memory),
                        static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&base->out_info)),
                        static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&base->out_info)),
                        static_cast<double>(hostTime) / GST_SECOND)
               ? TRUE
               : FALSE;
}

// Each start resets the clock fields, so a restarted source begins its host time at 0.
gboolean Start(GstBaseSrc* base) {
    auto* source = reinterpret_cast<Source*>(base);
    source->lastRunningTime = GST_CLOCK_TIME_NONE;
    source->lastEndTime = 0;
    source->timeOffset = 0;
    return GST_BASE_SRC_CLASS(ParentClass(base))->start(base);
}

// "is-live": a live source makes its frames at the pace of the clock, as a camera does, for
// pipelines that mix it with live inputs or show it in a window.
guint IsLiveProperty(gpointer klass) {
    // The id right after the parameter properties: with 5 parameters, kFirstParameterProperty + 5.
    return kFirstParameterProperty + static_cast<guint>(static_cast<SourceClass*>(klass)->data->properties.size());
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    // "is-live" is handled here; every other id goes to ElementCore.
    if (id == IsLiveProperty(G_OBJECT_GET_CLASS(object))) {
        gst_base_src_set_live(GST_BASE_SRC(object), g_value_get_boolean(value));
        return;
    }
    ElementCore::SetProperty(object, id, value, spec);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    if (id == IsLiveProperty(G_OBJECT_GET_CLASS(object))) {
        g_value_set_boolean(value, gst_base_src_is_live(GST_BASE_SRC(object)));
        return;
    }
    ElementCore::GetProperty(object, id, value, spec);
}

// Only RGBA 2D textures in GL memory, of any size and frame rate the caps allow.
GstStaticPadTemplate gSourceTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw(" GST_CAPS_FEATURE_MEMORY_GL_MEMORY "), format = (string) RGBA, "
                    "width = " GST_VIDEO_SIZE_RANGE ", height = " GST_VIDEO_SIZE_RANGE ", "
                    "framerate = " GST_VIDEO_FPS_RANGE ", texture-target = (string) 2D"));

void ClassInit(gpointer klass, gpointer classData) {
    auto* data = static_cast<ElementClassData*>(classData);
    static_cast<SourceClass*>(klass)->data = data;
    InstallElementClass(G_OBJECT_CLASS(klass), *data, "Source/Video");
    // Set after InstallElementClass, so these handlers, which know about "is-live", are the ones
    // in effect.
    G_OBJECT_CLASS(klass)->set_property = &SetProperty;
    G_OBJECT_CLASS(klass)->get_property = &GetProperty;
    g_object_class_install_property(
        G_OBJECT_CLASS(klass), IsLiveProperty(klass),
        g_param_spec_boolean("is-live", "Is live", "Make frames at the pace of the clock, as a live source does",
                             FALSE, static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    gst_element_class_add_static_pad_template(GST_ELEMENT_CLASS(klass), &gSourceTemplate);
    GST_BASE_SRC_CLASS(klass)->fixate = &Fixate;
    GST_BASE_SRC_CLASS(klass)->start = &Start;
    auto* base = GST_GL_BASE_SRC_CLASS(klass);
    // Only OpenGL 3 contexts are accepted.
    base->supported_gl_api = GST_GL_API_OPENGL3;
    base->gl_start = &GlStart;
    base->gl_stop = &GlStop;
    base->fill_gl_memory = &FillGlMemory;
}

void InstanceInit(GTypeInstance* instance, gpointer klass) {
    ElementClassData* data = static_cast<SourceClass*>(klass)->data;
    // The core is made with the class's data, so every instance of this type drives the same
    // plugin description.
    ElementCore::Attach(instance, new ElementCore(*data, GST_ELEMENT(instance)));
    auto* source = reinterpret_cast<Source*>(instance);
    source->lastRunningTime = GST_CLOCK_TIME_NONE;
    source->lastEndTime = 0;
    source->timeOffset = 0;
}

}  // namespace

GType RegisterSourceType(ElementClassData& data) {
    return RegisterElementType(GST_TYPE_GL_BASE_SRC, data, sizeof(SourceClass), sizeof(Source), &ClassInit, &InstanceInit);
}

}  // namespace zelto::gst
