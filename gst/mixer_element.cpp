/*
 * Builds a GstVideoAggregator subclass that feeds an FFGL mixer plugin up to the plugin's maximum
 * number of inputs, one per sink_N request pad. The element finds or makes its own GL context in
 * EnsureContext, which the allocation queries reach, and starts the session on that context's
 * thread. The context, display and application context sit behind a recursive mutex and are shared
 * with neighbouring elements through context queries. PrepareFrame maps each input frame as a GL
 * texture. AggregateFrames gathers those textures by pad number, maps the output buffer and runs
 * ElementCore::Render on the GL thread, waiting for the result. Stop stops the session and drops
 * the context.
 */
#include "gst/mixer_element.h"

#include <gst/gl/gstglfuncs.h>
#include <gst/video/gstvideoaggregator.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gst/loaded_plugin.h"

#define GST_CAT_DEFAULT zelto_ffgl_debug

namespace zelto::gst {
namespace {

// ---- The input pads: each frame mapped as a GL texture while the mixer draws -------------------

struct MixerPad {
    // A pad type of its own only so that its class can carry the two frame hooks; it adds no
    // fields.
    GstVideoAggregatorPad parent;
};

struct MixerPadClass {
    GstVideoAggregatorPadClass parent;
};

gboolean PrepareFrame(GstVideoAggregatorPad* pad, GstVideoAggregator* mixer, GstBuffer* buffer, GstVideoFrame* frame);
void CleanFrame(GstVideoAggregatorPad* pad, GstVideoAggregator* mixer, GstVideoFrame* frame);

// Registered as the sink template's pad type, so every requested input pad maps its frames through
// these hooks.
void PadClassInit(gpointer klass, gpointer) {
    auto* padClass = GST_VIDEO_AGGREGATOR_PAD_CLASS(klass);
    padClass->prepare_frame = &PrepareFrame;
    padClass->clean_frame = &CleanFrame;
}

GType MixerPadType() {
    // Registered once, on the first call, through the initialisation of a function-local static.
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(MixerPadClass);
        info.class_init = &PadClassInit;
        info.instance_size = sizeof(MixerPad);
        return g_type_register_static(GST_TYPE_VIDEO_AGGREGATOR_PAD, "GstFfglMixerPad", &info,
                                      static_cast<GTypeFlags>(0));
    }();
    return type;
}

// ---- The mixer ---------------------------------------------------------------------------------

struct MixerClass {
    GstVideoAggregatorClass parent;
    ElementClassData* data;
};

// Instance struct with the parent first, so any aggregator or element pointer can be reinterpreted
// as a Mixer.
struct Mixer {
    GstVideoAggregator parent;
    GRecMutex contextLock;  // guards the three below
    GstGLDisplay* display;
    GstGLContext* context;
    GstGLContext* otherContext;  // the application's, to share with
    // Whether the session's Start succeeded on the current context. AggregateFrames renders only
    // when it is set, and Stop stops the session only when it is set.
    gboolean glStarted;
};

Mixer* AsMixer(gpointer object) { return reinterpret_cast<Mixer*>(object); }

GstVideoAggregatorClass* ParentClass(gpointer object) {
    return static_cast<GstVideoAggregatorClass*>(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)));
}

gboolean PrepareFrame(GstVideoAggregatorPad* pad, GstVideoAggregator* aggregator, GstBuffer* buffer,
                      GstVideoFrame* frame) {
    Mixer* mixer = AsMixer(aggregator);
    // Waits on the producer's sync point on the mixer's context, so that upstream GL commands are
    // finished before the texture is read. Before a context exists, there is no wait.
    if (GstGLSyncMeta* sync = gst_buffer_get_gl_sync_meta(buffer); sync != nullptr && mixer->context != nullptr) {
        gst_gl_sync_meta_wait(sync, mixer->context);
    }
    GstVideoInfo info;
    // RGBA at the pad's size, mapped with GST_MAP_GL, so data[0] holds the texture id instead of
    // pixels.
    gst_video_info_set_format(&info, GST_VIDEO_FORMAT_RGBA, GST_VIDEO_INFO_WIDTH(&pad->info),
                              GST_VIDEO_INFO_HEIGHT(&pad->info));
    if (!gst_video_frame_map(frame, &info, buffer, static_cast<GstMapFlags>(GST_MAP_READ | GST_MAP_GL))) {
        GST_ERROR_OBJECT(pad, "cannot map the input frame as a GL texture");
        return FALSE;
    }
    return TRUE;
}

void CleanFrame(GstVideoAggregatorPad*, GstVideoAggregator*, GstVideoFrame* frame) {
    // Only a mapped frame, one with a buffer, is unmapped. Zeroing it means a later clean of the
    // same frame finds no buffer and does nothing.
    if (frame->buffer != nullptr) {
        gst_video_frame_unmap(frame);
        std::memset(frame, 0, sizeof *frame);
    }
}

void GlStartOnThread(GstGLContext* context, gpointer object) {
    Mixer* mixer = AsMixer(object);
    // Runs on the GL thread through gst_gl_context_thread_add. Its result becomes glStarted, which
    // EnsureContext reads as soon as the call returns.
    mixer->glStarted = ElementCore::Of(object)->Session().Start(context) ? TRUE : FALSE;
}

void GlStopOnThread(GstGLContext*, gpointer object) {
    ElementCore::Of(object)->Session().Stop();
    AsMixer(object)->glStarted = FALSE;
}

// Finds a GL context up or down the pipeline, or makes one on the pipeline's display, and
// starts the plugin on it, as GStreamer's GL elements do when they are asked for buffers.
bool EnsureContext(Mixer* mixer) {
    g_rec_mutex_lock(&mixer->contextLock);
    // Fills display and otherContext from a context the pipeline has set or from the
    // application's. Without a display, no context can be made.
    if (!gst_gl_ensure_element_data(mixer, &mixer->display, &mixer->otherContext)) {
        g_rec_mutex_unlock(&mixer->contextLock);
        return false;
    }
    // Restricts the display to OpenGL 3 or later before any context is made on it.
    gst_gl_display_filter_gl_api(mixer->display, GST_GL_API_OPENGL3);
    const bool fresh = mixer->context == nullptr;
    if (fresh) {
        // The queries may reach another element that queries us: not under our lock.
        GstGLContext* found = nullptr;
        g_rec_mutex_unlock(&mixer->contextLock);
        const bool foundAny = gst_gl_query_local_gl_context(GST_ELEMENT(mixer), GST_PAD_SRC, &found) ||
                              gst_gl_query_local_gl_context(GST_ELEMENT(mixer), GST_PAD_SINK, &found);
        g_rec_mutex_lock(&mixer->contextLock);
        // The found context is kept only if none was set while the lock was released and it
        // belongs to this display. Otherwise the reference the query returned is dropped.
        if (foundAny && found != nullptr && mixer->context == nullptr && found->display == mixer->display) {
            mixer->context = found;
        } else if (found != nullptr) {
            gst_object_unref(found);
        }
    }
    if (mixer->context == nullptr) {
        GError* error = nullptr;
        GST_OBJECT_LOCK(mixer->display);
        // Under the display's lock: a context the display already holds is reused, or else a new
        // one is created that shares with the application's. add_context refuses when another
        // context for the same thread was added meanwhile; the loop then drops this one and tries
        // again.
        do {
            if (mixer->context != nullptr) gst_object_unref(mixer->context);
            mixer->context = gst_gl_display_get_gl_context_for_thread(mixer->display, nullptr);
            if (mixer->context == nullptr &&
                !gst_gl_display_create_context(mixer->display, mixer->otherContext, &mixer->context, &error)) {
                GST_OBJECT_UNLOCK(mixer->display);
                g_rec_mutex_unlock(&mixer->contextLock);
                GST_ELEMENT_ERROR(mixer, RESOURCE, NOT_FOUND, ("%s", error != nullptr ? error->message : "no GL context"),
                                  (nullptr));
                g_clear_error(&error);
                return false;
            }
        } while (!gst_gl_display_add_context(mixer->display, mixer->context));
        GST_OBJECT_UNLOCK(mixer->display);
    }
    // The session starts once per context, and only on a context that offers OpenGL 3; Start still
    // checks for 4.1 core itself.
    if (!mixer->glStarted) {
        if ((gst_gl_context_get_gl_api(mixer->context) & GST_GL_API_OPENGL3) == 0) {
            g_rec_mutex_unlock(&mixer->contextLock);
            GST_ELEMENT_ERROR(mixer, RESOURCE, BUSY, ("an OpenGL 3 or later core context is needed"), (nullptr));
            return false;
        }
        // Returns only after GlStartOnThread has run, so glStarted is current when it is read
        // below.
        gst_gl_context_thread_add(mixer->context, &GlStartOnThread, mixer);
    }
    const bool started = mixer->glStarted;
    g_rec_mutex_unlock(&mixer->contextLock);
    // Later calls find the context and the flag already set, and only return the flag.
    return started;
}

void SetContext(GstElement* element, GstContext* context) {
    Mixer* mixer = AsMixer(element);
    g_rec_mutex_lock(&mixer->contextLock);
    // Takes a display or application context handed in by the pipeline, then chains up so the
    // parent sees it as well.
    gst_gl_handle_set_context(element, context, &mixer->display, &mixer->otherContext);
    if (mixer->display != nullptr) gst_gl_display_filter_gl_api(mixer->display, GST_GL_API_OPENGL3);
    g_rec_mutex_unlock(&mixer->contextLock);
    GST_ELEMENT_CLASS(ParentClass(element))->set_context(element, context);
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
    Mixer* mixer = AsMixer(element);
    // The display is obtained before the parent moves to READY, so context queries answered from
    // then on have a display to share.
    if (transition == GST_STATE_CHANGE_NULL_TO_READY) {
        g_rec_mutex_lock(&mixer->contextLock);
        const bool ready = gst_gl_ensure_element_data(element, &mixer->display, &mixer->otherContext);
        if (ready) gst_gl_display_filter_gl_api(mixer->display, GST_GL_API_OPENGL3);
        g_rec_mutex_unlock(&mixer->contextLock);
        if (!ready) return GST_STATE_CHANGE_FAILURE;
    }
    const GstStateChangeReturn result = GST_ELEMENT_CLASS(ParentClass(element))->change_state(element, transition);
    // The display and application context are dropped only after the parent has gone to NULL
    // successfully. The GL context itself is released in Stop.
    if (result != GST_STATE_CHANGE_FAILURE && transition == GST_STATE_CHANGE_READY_TO_NULL) {
        g_rec_mutex_lock(&mixer->contextLock);
        gst_clear_object(&mixer->otherContext);
        gst_clear_object(&mixer->display);
        g_rec_mutex_unlock(&mixer->contextLock);
    }
    return result;
}

gboolean Stop(GstAggregator* aggregator) {
    Mixer* mixer = AsMixer(aggregator);
    g_rec_mutex_lock(&mixer->contextLock);
    if (mixer->context != nullptr) {
        // The session is stopped on the GL thread only if it started. The context is then dropped,
        // so the next EnsureContext finds or makes one anew.
        if (mixer->glStarted) gst_gl_context_thread_add(mixer->context, &GlStopOnThread, mixer);
        gst_clear_object(&mixer->context);
    }
    g_rec_mutex_unlock(&mixer->contextLock);
    return GST_AGGREGATOR_CLASS(ParentClass(aggregator))->stop(aggregator);
}

bool ContextQuery(Mixer* mixer, GstQuery* query) {
    g_rec_mutex_lock(&mixer->contextLock);
    // References are taken under the lock and the query is answered outside it, so the objects
    // stay alive even if another thread clears the fields meanwhile.
    GstGLDisplay* display = mixer->display != nullptr ? GST_GL_DISPLAY(gst_object_ref(mixer->display)) : nullptr;
    GstGLContext* local = mixer->context != nullptr ? GST_GL_CONTEXT(gst_object_ref(mixer->context)) : nullptr;
    GstGLContext* other =
        mixer->otherContext != nullptr ? GST_GL_CONTEXT(gst_object_ref(mixer->otherContext)) : nullptr;
    g_rec_mutex_unlock(&mixer->contextLock);
    const bool answered = gst_gl_handle_context_query(GST_ELEMENT(mixer), query, display, local, other);
    gst_clear_object(&display);
    gst_clear_object(&local);
    gst_clear_object(&other);
    return answered;
}

// A caps query on a pad: what it has now, and its template, within the query's filter. The
// video aggregator's own answer would not keep the GL memory feature.
void AnswerCaps(GstPad* pad, GstQuery* query) {
    GstCaps* filter = nullptr;
    gst_query_parse_caps(query, &filter);
    GstCaps* templateCaps = gst_pad_get_pad_template_caps(pad);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // Current caps come first, then the template, so a negotiated pad states its current format
    // first. gst_caps_merge takes both references.
    caps = caps != nullptr ? gst_caps_merge(caps, gst_caps_ref(templateCaps)) : gst_caps_ref(templateCaps);
    if (filter != nullptr) {
        // INTERSECT_FIRST keeps the order of the query's filter.
        GstCaps* filtered = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(caps);
        caps = filtered;
    }
    gst_caps_unref(templateCaps);
    gst_query_set_caps_result(query, caps);
    gst_caps_unref(caps);
}

gboolean SinkQuery(GstAggregator* aggregator, GstAggregatorPad* pad, GstQuery* query) {
    switch (GST_QUERY_TYPE(query)) {
        case GST_QUERY_CONTEXT:
            if (ContextQuery(AsMixer(aggregator), query)) return TRUE;
            break;
        case GST_QUERY_CAPS: AnswerCaps(GST_PAD(pad), query); return TRUE;
        case GST_QUERY_ACCEPT_CAPS: {
            GstCaps* caps = nullptr;
            gst_query_parse_accept_caps(query, &caps);
            GstCaps* templateCaps = gst_pad_get_pad_template_caps(GST_PAD(pad));
            // Any caps that intersect the template, RGBA in GL memory, are accepted; the pad's
            // current caps are not consulted.
            gst_query_set_accept_caps_result(query, gst_caps_can_intersect(caps, templateCaps));
            gst_caps_unref(templateCaps);
            return TRUE;
        }
        default: break;
    }
    return GST_AGGREGATOR_CLASS(ParentClass(aggregator))->sink_query(aggregator, pad, query);
}

gboolean SrcQuery(GstAggregator* aggregator, GstQuery* query) {
    switch (GST_QUERY_TYPE(query)) {
        case GST_QUERY_CONTEXT:
            if (ContextQuery(AsMixer(aggregator), query)) return TRUE;
            break;
        case GST_QUERY_CAPS: AnswerCaps(aggregator->srcpad, query); return TRUE;
        default: break;
    }
    return GST_AGGREGATOR_CLASS(ParentClass(aggregator))->src_query(aggregator, query);
}

// A GL buffer pool on the given context with video meta enabled. The caller owns the returned
// reference.
GstBufferPool* MakeGlPool(GstGLContext* context, GstCaps* caps, guint size, guint min, guint max) {
    GstBufferPool* pool = gst_gl_buffer_pool_new(context);
    GstStructure* config = gst_buffer_pool_get_config(pool);
    gst_buffer_pool_config_set_params(config, caps, size, min, max);
    gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
    gst_buffer_pool_set_config(pool, config);
    return pool;
}

gboolean ProposeAllocation(GstAggregator* aggregator, GstAggregatorPad*, GstQuery*, GstQuery* query) {
    Mixer* mixer = AsMixer(aggregator);
    if (!EnsureContext(mixer)) return FALSE;
    GstCaps* caps = nullptr;
    gboolean needPool = FALSE;
    gst_query_parse_allocation(query, &caps, &needPool);
    GstVideoInfo info;
    if (caps == nullptr || !gst_video_info_from_caps(&info, caps)) return FALSE;
    // A pool is made only when upstream asks for one. It is offered with the caps' frame size, at
    // least one buffer and no maximum.
    GstBufferPool* pool = needPool ? MakeGlPool(mixer->context, caps, static_cast<guint>(info.size), 0, 0) : nullptr;
    gst_query_add_allocation_pool(query, pool, static_cast<guint>(info.size), 1, 0);
    if (pool != nullptr) gst_object_unref(pool);
    // The sync meta is offered only when the context has fence sync, since that is what
    // PrepareFrame waits on.
    if (mixer->context->gl_vtable->FenceSync != nullptr) {
        gst_query_add_allocation_meta(query, GST_GL_SYNC_META_API_TYPE, nullptr);
    }
    return TRUE;
}

gboolean DecideAllocation(GstAggregator* aggregator, GstQuery* query) {
    Mixer* mixer = AsMixer(aggregator);
    if (!EnsureContext(mixer)) return FALSE;
    GstCaps* caps = nullptr;
    gst_query_parse_allocation(query, &caps, nullptr);
    GstVideoInfo info;
    if (caps == nullptr || !gst_video_info_from_caps(&info, caps)) return FALSE;
    guint size = static_cast<guint>(info.size), min = 0, max = 0;
    GstBufferPool* offered = nullptr;
    const bool update = gst_query_get_n_allocation_pools(query) > 0;
    // Downstream's first pool lends its size and buffer counts. Without one, the size comes from
    // the caps, with counts of 0 and 0.
    if (update) gst_query_parse_nth_allocation_pool(query, 0, &offered, &size, &min, &max);
    if (offered != nullptr) gst_object_unref(offered);  // always ours: a GL pool on our context
    // A new GL pool on this element's context always takes the first place, replacing whatever
    // pool was offered.
    GstBufferPool* pool = MakeGlPool(mixer->context, caps, size, min, max);
    if (update) {
        gst_query_set_nth_allocation_pool(query, 0, pool, size, min, max);
    } else {
        gst_query_add_allocation_pool(query, pool, size, min, max);
    }
    gst_object_unref(pool);
    return TRUE;
}

void FindBestFormat(GstVideoAggregator* aggregator, GstCaps* downstream, GstVideoInfo* best, gboolean* alpha) {
    // The parent's choice of size, pixel aspect, frame rate, flags and interlacing is kept, but
    // the format is forced to RGBA, the only one the pad templates carry.
    ParentClass(aggregator)->find_best_format(aggregator, downstream, best, alpha);
    GstVideoInfo rgba;
    gst_video_info_set_format(&rgba, GST_VIDEO_FORMAT_RGBA, GST_VIDEO_INFO_WIDTH(best), GST_VIDEO_INFO_HEIGHT(best));
    rgba.par_n = best->par_n;
    rgba.par_d = best->par_d;
    rgba.fps_n = best->fps_n;
    rgba.fps_d = best->fps_d;
    rgba.flags = best->flags;
    rgba.interlace_mode = best->interlace_mode;
    *best = rgba;
}

// The input number of a pad named "sink_N".
guint PadNumber(GstPad* pad) {
    const char* name = GST_PAD_NAME(pad);
    // "sink_3" gives 3. A name without the prefix gives G_MAXUINT, which AggregateFrames skips as
    // out of range.
    return name != nullptr && std::strncmp(name, "sink_", 5) == 0 ? static_cast<guint>(std::strtoul(name + 5, nullptr, 10))
                                                                   : G_MAXUINT;
}

// Carries one frame's arguments to the GL thread and its result back. It can live on
// AggregateFrames' stack because gst_gl_context_thread_add returns only after RenderOnThread has
// run.
struct FrameJob {
    ElementCore* core;
    guint outputTexture;
    std::uint32_t width;
    std::uint32_t height;
    double hostSeconds;
    bool result;
};

void RenderOnThread(GstGLContext*, gpointer data) {
    auto* job = static_cast<FrameJob*>(data);
    // Fetches the element's input vector at the plugin's input count, the same count
    // AggregateFrames asked for.
    job->result = job->core->Render(job->core->Inputs(job->core->Data().plugin.maximumInputs), job->outputTexture,
                                    job->width, job->height, job->hostSeconds);
}

GstFlowReturn AggregateFrames(GstVideoAggregator* aggregator, GstBuffer* output) {
    Mixer* mixer = AsMixer(aggregator);
    GstGLContext* context = nullptr;
    g_rec_mutex_lock(&mixer->contextLock);
    // A reference is taken so the context outlives a concurrent Stop clearing the field. Without a
    // started session the cycle returns NEED_DATA instead of an error.
    if (mixer->context != nullptr && mixer->glStarted) context = GST_GL_CONTEXT(gst_object_ref(mixer->context));
    g_rec_mutex_unlock(&mixer->contextLock);
    if (context == nullptr) return GST_AGGREGATOR_FLOW_NEED_DATA;

    GstAggregator* base = GST_AGGREGATOR(aggregator);
    // Times come from the source pad's segment, which the output PTS belongs to. As in the filter,
    // a start of 10 s and a PTS of 12 s give a host time of 2.0.
    const GstSegment& segment = GST_AGGREGATOR_PAD(base->srcpad)->segment;
    const GstClockTime timestamp = GST_BUFFER_PTS(output);
    const GstClockTime streamTime = gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, timestamp);
    if (GST_CLOCK_TIME_IS_VALID(streamTime)) gst_object_sync_values(GST_OBJECT(aggregator), streamTime);
    const GstClockTime runningTime = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, timestamp);

    ElementCore* core = ElementCore::Of(aggregator);
    std::vector<std::optional<SessionInput>>& inputs = core->Inputs(core->Data().plugin.maximumInputs);
    // Every slot is reset first, so an input without a frame this cycle reaches Render as nullopt.
    std::fill(inputs.begin(), inputs.end(), std::nullopt);
    // The pad list is walked under the object lock because request pads can be added or released
    // from other threads.
    GST_OBJECT_LOCK(aggregator);
    for (GList* item = GST_ELEMENT(aggregator)->sinkpads; item != nullptr; item = item->next) {
        auto* pad = GST_VIDEO_AGGREGATOR_PAD(item->data);
        const guint number = PadNumber(GST_PAD(pad));
        const GstVideoFrame* frame = gst_video_aggregator_pad_get_prepared_frame(pad);
        // A pad whose number is not below the plugin's maximum is skipped; for a plugin taking 4
        // inputs, that is sink_4 and any pad with no number.
        if (number >= inputs.size() || frame == nullptr || frame->buffer == nullptr) continue;
        // With GST_MAP_GL, data[0] points at the texture id.
        inputs[number] = SessionInput{*static_cast<guint*>(frame->data[0]),
                                      static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&pad->info)),
                                      static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&pad->info))};
    }
    GST_OBJECT_UNLOCK(aggregator);

    GstVideoFrame outputFrame;
    if (!gst_video_frame_map(&outputFrame, &aggregator->info, output,
                             static_cast<GstMapFlags>(GST_MAP_WRITE | GST_MAP_GL))) {
        gst_object_unref(context);
        return GST_FLOW_ERROR;
    }
    FrameJob job{core, *static_cast<guint*>(outputFrame.data[0]),
                 static_cast<std::uint32_t>(GST_VIDEO_INFO_WIDTH(&aggregator->info)),
                 static_cast<std::uint32_t>(GST_VIDEO_INFO_HEIGHT(&aggregator->info)),
                 GST_CLOCK_TIME_IS_VALID(runningTime) ? static_cast<double>(runningTime) / GST_SECOND : 0.0, false};
    // Blocks until the frame is rendered. The output is unmapped afterwards, then a sync point is
    // set so that downstream waits for the render's GL commands.
    gst_gl_context_thread_add(context, &RenderOnThread, &job);
    gst_video_frame_unmap(&outputFrame);
    if (GstGLSyncMeta* sync = gst_buffer_get_gl_sync_meta(output)) gst_gl_sync_meta_set_sync_point(sync, context);
    gst_object_unref(context);
    return job.result ? GST_FLOW_OK : GST_FLOW_ERROR;
}

// No more inputs than the plugin takes.
GstPad* RequestNewPad(GstElement* element, GstPadTemplate* padTemplate, const gchar* name, const GstCaps* caps) {
    const guint inputs = ElementCore::Of(element)->Data().plugin.maximumInputs;
    GST_OBJECT_LOCK(element);
    // The count is read under the object lock but compared after it. A plugin taking 2 inputs that
    // already has sink_0 and sink_1 gets null for a third request.
    const guint existing = element->numsinkpads;
    GST_OBJECT_UNLOCK(element);
    if (existing >= inputs) {
        GST_WARNING_OBJECT(element, "the plugin takes %u inputs: no further pad", inputs);
        return nullptr;
    }
    return GST_ELEMENT_CLASS(ParentClass(element))->request_new_pad(element, padTemplate, name, caps);
}

// Both templates carry only RGBA in GL memory, which is what lets frames be mapped with
// GST_MAP_GL.
GstStaticPadTemplate gSourceTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE_WITH_FEATURES(GST_CAPS_FEATURE_MEMORY_GL_MEMORY, "RGBA")));
GstStaticPadTemplate gSinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink_%u", GST_PAD_SINK, GST_PAD_REQUEST,
    GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE_WITH_FEATURES(GST_CAPS_FEATURE_MEMORY_GL_MEMORY, "RGBA")));

void Finalize(GObject* object) {
    // Clears the mutex that InstanceInit initialised, then chains up.
    g_rec_mutex_clear(&AsMixer(object)->contextLock);
    G_OBJECT_CLASS(ParentClass(object))->finalize(object);
}

void ClassInit(gpointer klass, gpointer classData) {
    auto* data = static_cast<ElementClassData*>(classData);
    static_cast<MixerClass*>(klass)->data = data;
    // classData is the ElementClassData given to RegisterElementType. It is kept in the class
    // because InstanceInit receives only the class.
    InstallElementClass(G_OBJECT_CLASS(klass), *data, "Filter/Editor/Video/Compositor");
    G_OBJECT_CLASS(klass)->finalize = &Finalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template_with_gtype(element, &gSourceTemplate, GST_TYPE_AGGREGATOR_PAD);
    // Request pads are made with MixerPadType, so they carry the GL frame hooks; the source pad is
    // a plain aggregator pad.
    gst_element_class_add_static_pad_template_with_gtype(element, &gSinkTemplate, MixerPadType());
    element->set_context = &SetContext;
    element->change_state = &ChangeState;
    element->request_new_pad = &RequestNewPad;
    auto* aggregator = GST_AGGREGATOR_CLASS(klass);
    aggregator->stop = &Stop;
    aggregator->sink_query = &SinkQuery;
    aggregator->src_query = &SrcQuery;
    aggregator->propose_allocation = &ProposeAllocation;
    aggregator->decide_allocation = &DecideAllocation;
    auto* video = GST_VIDEO_AGGREGATOR_CLASS(klass);
    video->find_best_format = &FindBestFormat;
    video->aggregate_frames = &AggregateFrames;
}

void InstanceInit(GTypeInstance* instance, gpointer klass) {
    ElementClassData* data = static_cast<MixerClass*>(klass)->data;
    ElementCore::Attach(instance, new ElementCore(*data, GST_ELEMENT(instance)));
    Mixer* mixer = AsMixer(instance);
    // The mutex must exist before any callback runs, since SetContext, ChangeState and the queries
    // all take it.
    g_rec_mutex_init(&mixer->contextLock);
    mixer->display = nullptr;
    mixer->context = nullptr;
    mixer->otherContext = nullptr;
    mixer->glStarted = FALSE;
}

}  // namespace

GType RegisterMixerType(ElementClassData& data) {
    // Passes both struct sizes so that GObject allocates the Mixer fields and the class data
    // pointer.
    return RegisterElementType(GST_TYPE_VIDEO_AGGREGATOR, data, sizeof(MixerClass), sizeof(Mixer), &ClassInit, &InstanceInit);
}

}  // namespace zelto::gst
