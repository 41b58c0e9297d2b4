/*
 * Defines a GStreamer base-transform type whose instance init raises a process-wide atomic count
 * and whose finalize lowers it before chaining to the parent class, so liveCounterElements gives
 * the number of instances still alive. The type is registered on first use through a
 * function-local static, and registerLiveCounterElement registers it once as a plugin-less element
 * factory under "vigilorlivecounter".
 */
#include "LiveCounterElement.h"

#include <gst/base/gstbasetransform.h>
#include <gst/gst.h>

#include <atomic>
#include <mutex>

namespace vigilor::test {
namespace {

std::atomic<int> liveCount{0};
GObjectClass* parentClass = nullptr;

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

GType liveCounterType() {
  static const GType type = g_type_register_static_simple(
      GST_TYPE_BASE_TRANSFORM, "VigilorLiveCounter", sizeof(GstBaseTransformClass),
      [](gpointer klass, gpointer) {
        // Kept so finalize can chain up; it is set in class init, which runs before any instance
        // exists.
        parentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
        G_OBJECT_CLASS(klass)->finalize = [](GObject* object) {
          --liveCount;
          parentClass->finalize(object);
        };
        GstElementClass* element = GST_ELEMENT_CLASS(klass);
        gst_element_class_add_static_pad_template(element, &sinkTemplate);
        gst_element_class_add_static_pad_template(element, &srcTemplate);
        gst_element_class_set_static_metadata(element, "Live counter", "Filter",
                                              "Passes buffers on and counts its instances",
                                              "tests");
      },
      sizeof(GstBaseTransform),
      [](GTypeInstance* instance, gpointer) {
        ++liveCount;
        // Buffers go through untouched, so the element can sit anywhere in a graph.
        gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(instance), TRUE);
      },
      GTypeFlags{});
  return type;
}

}  // namespace

void registerLiveCounterElement() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A null plugin registers the factory for the whole process.
    gst_element_register(nullptr, "vigilorlivecounter", GST_RANK_NONE, liveCounterType());
  });
}

int liveCounterElements() { return liveCount; }

}  // namespace vigilor::test
