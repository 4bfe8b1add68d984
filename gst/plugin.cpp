// The GStreamer plugin "zeltoffgl": at load it scans the folders of FFGL_PLUGIN_PATH (or the
// default folders) and registers one element per FFGL plugin it finds there, as GStreamer's
// frei0r plugin does for frei0r effects. The folders are the plugin's dependency, so that the
// registry scans again when a plugin is added, replaced or removed.
#include <dlfcn.h>
#include <gst/gst.h>
#include <gst/gl/gl.h>
#include <gst/video/gstvideoaggregator.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gst/element_core.h"
#include "gst/filter_element.h"
#include "gst/loaded_plugin.h"
#include "gst/mixer_element.h"
#include "gst/plugin_scan.h"
#include "gst/property_plan.h"
#include "gst/source_element.h"
#include "sdk/ffgl_abi.h"

#define GST_CAT_DEFAULT zelto_ffgl_debug

namespace zelto::gst {
namespace {

// Long enough for a large plugin to load and translate its shaders on a slow machine.
constexpr std::chrono::milliseconds kDescribeTimeout{20000};
constexpr const char* kDescribeHelper = "zelto-ffgl-describe";

// The helper lives beside this library.
std::string HelperPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&HelperPath), &info) == 0 || info.dli_fname == nullptr) return kDescribeHelper;
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kDescribeHelper;
}

GType BaseTypeOf(std::uint32_t pluginType) {
    switch (pluginType) {
        case ffgl::kEffect: return GST_TYPE_GL_FILTER;
        case ffgl::kSource: return GST_TYPE_GL_BASE_SRC;
        case ffgl::kMixer: return GST_TYPE_VIDEO_AGGREGATOR;
        default: return G_TYPE_INVALID;
    }
}

// Names the base classes already use, and ours, cannot be a parameter's property.
bool ReservedPropertyName(GType baseType, const std::string& name) {
    if (name == "bpm" || name == "is-live") return true;
    auto* objectClass = static_cast<GObjectClass*>(g_type_class_ref(baseType));
    const bool taken = g_object_class_find_property(objectClass, name.c_str()) != nullptr;
    g_type_class_unref(objectClass);
    return taken;
}

void DeclareDependency(GstPlugin* plugin, const std::vector<std::string>& defaults) {
    const char* variables[] = {kPluginPathVariable, nullptr};
    std::vector<const char*> paths;
    for (const std::string& folder : defaults) paths.push_back(folder.c_str());
    paths.push_back(nullptr);
    const char* suffixes[] = {".so", nullptr};
    gst_plugin_add_dependency(plugin, variables, paths.data(), suffixes,
                              static_cast<GstPluginDependencyFlags>(GST_PLUGIN_DEPENDENCY_FLAG_PATHS_ARE_DEFAULT_ONLY |
                                                                    GST_PLUGIN_DEPENDENCY_FLAG_FILE_NAME_IS_SUFFIX));
}

gboolean PluginInit(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(zelto_ffgl_debug, "ffgl", 0, "FFGL plugins as GStreamer elements");
    const char* home = g_getenv("HOME");
    DeclareDependency(plugin, DefaultPluginFolders(home));

    std::vector<std::string> files;
    for (const std::string& folder : PluginFolders(g_getenv(kPluginPathVariable), home)) {
        const std::vector<std::string> found = PluginFilesIn(folder);
        files.insert(files.end(), found.begin(), found.end());
    }
    if (files.empty()) return TRUE;
    const ScanResult scan = DescribeFiles(HelperPath(), files, kDescribeTimeout);
    for (const std::string& skipped : scan.skipped) GST_WARNING("skipped %s", skipped.c_str());

    std::set<std::string> elementNames;
    for (const host::PluginDescription& description : scan.plugins) {
        const GType baseType = BaseTypeOf(description.pluginType);
        if (baseType == G_TYPE_INVALID) {
            GST_WARNING("skipped %s: plugin type %u is neither effect, source nor mixer", description.file.c_str(),
                        description.pluginType);
            continue;
        }
        // Kept for the life of the process, as the element type is.
        auto* data = new ElementClassData{description, {}, {}, {}};
        data->elementName =
            ElementNameFor(description, [&](const std::string& name) { return elementNames.count(name) != 0; });
        data->properties = PlanProperties(
            description, [&](const std::string& name) { return ReservedPropertyName(baseType, name); });
        GType type = G_TYPE_INVALID;
        switch (description.pluginType) {
            case ffgl::kEffect: type = RegisterFilterType(*data); break;
            case ffgl::kSource: type = RegisterSourceType(*data); break;
            default: type = RegisterMixerType(*data); break;
        }
        if (type == G_TYPE_INVALID || !gst_element_register(plugin, data->elementName.c_str(), GST_RANK_NONE, type)) {
            GST_WARNING("skipped %s: cannot register the element %s", description.file.c_str(),
                        data->elementName.c_str());
            continue;
        }
        elementNames.insert(data->elementName);
        GST_INFO("%s: element %s", description.file.c_str(), data->elementName.c_str());
    }
    return TRUE;
}

}  // namespace
}  // namespace zelto::gst

#define PACKAGE "ZeltoFX"  // GST_PLUGIN_DEFINE names the package by this macro
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, zeltoffgl,
                  "FFGL plugins (FreeFrame GL 2.x) found in the folders of FFGL_PLUGIN_PATH, as video elements",
                  zelto::gst::PluginInit, "1.0", "Proprietary", "ZeltoFX", "ZeltoFX")
