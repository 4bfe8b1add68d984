#!/usr/bin/env python3
"""Korvo on a clip, with keyframes, through its GStreamer element.

    gst_keyframes.py INPUT OUTPUT.webm

Copies rises from 2 to 7 over the first four seconds and Offset steps up at two seconds: GStreamer's
controller sets the element's properties at every frame, at the frame's stream time. Needs
GST_PLUGIN_PATH and FFGL_PLUGIN_PATH as docs/gstreamer.md shows, and Debian's python3-gi with
gir1.2-gstreamer-1.0.
"""
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstController", "1.0")
from gi.repository import Gst, GstController  # noqa: E402


def keyframes(element, prop, mode, points):
    """Binds keyframes (seconds, value) to the element's property."""
    source = GstController.InterpolationControlSource()
    source.set_property("mode", mode)
    for seconds, value in points:
        source.set(int(seconds * Gst.SECOND), value)
    element.add_control_binding(GstController.DirectControlBinding.new_absolute(element, prop, source))


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    Gst.init(None)
    # The file names are set as properties, never pasted into the description.
    pipeline = Gst.parse_launch(
        "filesrc name=input ! decodebin ! videoconvert ! glupload ! glcolorconvert ! "
        "ffgl-zelto-korvo name=korvo ! gldownload ! videoconvert ! vp8enc deadline=1 ! webmmux ! "
        "filesink name=output")
    pipeline.get_by_name("input").set_property("location", sys.argv[1])
    pipeline.get_by_name("output").set_property("location", sys.argv[2])
    korvo = pipeline.get_by_name("korvo")
    keyframes(korvo, "copies", GstController.InterpolationMode.LINEAR, [(0, 2.0), (4, 7.0)])
    keyframes(korvo, "offset", GstController.InterpolationMode.NONE, [(0, 0.05), (2, 0.25)])

    pipeline.set_state(Gst.State.PLAYING)
    message = pipeline.get_bus().timed_pop_filtered(Gst.CLOCK_TIME_NONE, Gst.MessageType.EOS | Gst.MessageType.ERROR)
    pipeline.set_state(Gst.State.NULL)
    if message.type == Gst.MessageType.ERROR:
        error, debug = message.parse_error()
        print(f"gst_keyframes.py: {error.message} ({debug})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
