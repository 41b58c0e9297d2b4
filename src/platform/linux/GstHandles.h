/*
 * Each GStreamer or GLib object kind gets a deleter that calls its matching unref or free, so the
 * std::unique_ptr aliases release them when they go out of scope. refElement and refSample wrap an
 * added reference, and fromUtf8 reads a null C string as empty.
 */
#pragma once

// Owning handles for the GStreamer objects the capture code keeps. Only
// platform sources include this header; GStreamer stays out of every
// interface.

#include <gst/gst.h>

#include <QString>

#include <memory>

namespace vigilor::gst {

// Every GstObject handle uses this deleter: elements, buses, devices and the device monitor all
// drop their reference through gst_object_unref.
struct ObjectUnref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
struct SampleUnref {
  void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
struct BufferUnref {
  void operator()(GstBuffer* buffer) const { gst_buffer_unref(buffer); }
};
struct MessageUnref {
  void operator()(GstMessage* message) const { gst_message_unref(message); }
};
struct CapsUnref {
  void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
// A GError is not reference-counted, so it is freed outright.
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct StructureFree {
  void operator()(GstStructure* structure) const { gst_structure_free(structure); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

using ElementPtr = std::unique_ptr<GstElement, ObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, ObjectUnref>;
using DevicePtr = std::unique_ptr<GstDevice, ObjectUnref>;
using MonitorPtr = std::unique_ptr<GstDeviceMonitor, ObjectUnref>;
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;
using BufferPtr = std::unique_ptr<GstBuffer, BufferUnref>;
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;
using CapsPtr = std::unique_ptr<GstCaps, CapsUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using StructurePtr = std::unique_ptr<GstStructure, StructureFree>;
using CharPtr = std::unique_ptr<gchar, GFree>;

// Takes an extra reference: for borrowed pointers the handle must outlive.
inline ElementPtr refElement(GstElement* element) {
  return ElementPtr(static_cast<GstElement*>(gst_object_ref(element)));
}
// The caller's pointer and the returned handle each own a reference and each releases its own;
// both point at the same sample.
inline SamplePtr refSample(GstSample* sample) { return SamplePtr(gst_sample_ref(sample)); }

inline QString fromUtf8(const gchar* text) { return QString::fromUtf8(text ? text : ""); }

}  // namespace vigilor::gst
