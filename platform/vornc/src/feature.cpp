// Feature operations over Aravis' GenICam engine.
#include <algorithm>
#include <cmath>
#include <limits>

#include "internal.h"

using namespace vornc;

namespace {

constexpr int kModule = ZUN_MODULE_FEATURE;
ZUN_STATUS Fail(int code) { return Status(kModule, code); }

// The library kind of a node; enumerations and booleans before integers,
// since Aravis' enumerations and registers also offer the integer interface.
int KindOf(ArvGcFeatureNode* node) {
  if (ARV_IS_GC_ENUMERATION(node)) return ZUN_FEATURE_ENUM;
  if (ARV_IS_GC_BOOLEAN(node)) return ZUN_FEATURE_BOOL;
  if (ARV_IS_GC_COMMAND(node)) return ZUN_FEATURE_COMMAND;
  if (ARV_IS_GC_STRING(node)) return ZUN_FEATURE_STRING;
  if (ARV_IS_GC_FLOAT(node)) return ZUN_FEATURE_FLOAT;
  if (ARV_IS_GC_INTEGER(node)) return ZUN_FEATURE_INT64;
  if (ARV_IS_GC_REGISTER(node)) return ZUN_FEATURE_REGISTER;
  return 0;
}

// Runs one typed read or write of the node; the wrong type of node fails
// without calling Aravis.
template <typename Iface, typename F>
ZUN_STATUS Typed(ZUN_FEATURE f, bool ok, F&& body) {
  // Taken before the handle is tested, so Hold must accept a null handle. It lives until the
  // return and so spans the whole access to the node.
  const auto hold = Hold(f);
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  // The handle must be tested first: the callers' type tests are also false for a null handle,
  // which would otherwise be reported as an incompatible feature.
  if (!ok) return Fail(ZUN_ERR_INCOMPATIBLE_FEATURE);
  Error error;
  body(error.out());
  return error.Status(kModule);
}

// Writes of a read-only feature are refused here: Aravis lets some register
// nodes be written whatever their access mode says.
template <typename Iface, typename F>
ZUN_STATUS TypedWrite(ZUN_FEATURE f, bool ok, F&& body) {
  // A null handle or a wrong node type skips this test and goes on to Typed, which picks the error
  // code for it. The node may be touched only once both are known to be good.
  if (f && ok && arv_gc_feature_node_get_actual_access_mode(f->node) == ARV_GC_ACCESS_MODE_RO)
    return Fail(ZUN_ERR_READ_ONLY);
  const ZUN_STATUS s = Typed<Iface>(f, ok, std::forward<F>(body));
  // Only a write that succeeded is noted, and by now Typed has returned and released its hold.
  if (s == ZUN_OK) NoteWrite(*f->device);
  return s;
}

// Enumerations are shut out although Aravis gives them the integer interface, so integer access to
// one ends in ZUN_ERR_INCOMPATIBLE_FEATURE. A null handle gives false. The argument is evaluated
// several times and must have no side effects.
#define VORNC_INTEGER(f) (f && ARV_IS_GC_INTEGER(f->node) && !ARV_IS_GC_ENUMERATION(f->node))
#define VORNC_FLOAT(f) (f && ARV_IS_GC_FLOAT(f->node))

// The value, minimum, maximum and increment getters of Aravis share one signature, so a single
// path serves them all through `get`.
ZUN_STATUS GetInt64(ZUN_FEATURE f, int64_t* value, gint64 (*get)(ArvGcInteger*, GError**)) {
  if (!value) return Fail(ZUN_ERR_INVALID_PARAMETER);
  // The result is stored even when `get` reports an error, so *value means something only with
  // ZUN_OK.
  return Typed<ArvGcInteger>(f, VORNC_INTEGER(f), [&](GError** e) { *value = get(ARV_GC_INTEGER(f->node), e); });
}

// Reads the full 64-bit number through GetInt64 and then narrows it: 4294967295 comes back as
// 2147483647, still with ZUN_OK. On failure *value keeps what it held, unlike in GetInt64.
ZUN_STATUS GetInt32(ZUN_FEATURE f, int32_t* value, gint64 (*get)(ArvGcInteger*, GError**)) {
  if (!value) return Fail(ZUN_ERR_INVALID_PARAMETER);
  int64_t wide = 0;
  if (ZUN_STATUS s = GetInt64(f, &wide, get); s != ZUN_OK) return s;
  // Limits of 64-bit features are clamped into the 32-bit range.
  *value = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
  return ZUN_OK;
}

ZUN_STATUS GetDouble(ZUN_FEATURE f, double* value, double (*get)(ArvGcFloat*, GError**)) {
  if (!value) return Fail(ZUN_ERR_INVALID_PARAMETER);
  return Typed<ArvGcFloat>(f, VORNC_FLOAT(f), [&](GError** e) { *value = get(ARV_GC_FLOAT(f->node), e); });
}

// Walks the node's children and follows <pValue> links by calling itself one level deeper. A
// feature without a time of its own whose register says 1000 gives 1000.
int64_t PollingTimeOf(ArvGcNode* node, int depth) {
  constexpr int kMaxLinks = 8;  // a chain of values longer than this is a loop
  int64_t linked = 0;
  for (ArvDomNode* c = arv_dom_node_get_first_child(ARV_DOM_NODE(node)); c; c = arv_dom_node_get_next_sibling(c)) {
    // A description node can have children that are no properties, and the cast below is valid
    // only for those that are.
    if (!ARV_IS_GC_PROPERTY_NODE(c)) continue;
    ArvGcPropertyNode* p = ARV_GC_PROPERTY_NODE(c);
    const ArvGcPropertyNodeType type = arv_gc_property_node_get_node_type(p);
    if (type == ARV_GC_PROPERTY_NODE_TYPE_POLLING_TIME) {
      Error error;
      const int64_t ms = arv_gc_property_node_get_int64(p, error.out());
      // The node's own time ends the search at once, even when it is 0. An unreadable or negative
      // time counts as none.
      return error ? 0 : std::max<int64_t>(ms, 0);
    }
    // The first link that yields a time other than 0 is kept and later ones are not followed. A
    // node at depth 8 is still searched for its own time but its links are left alone, which ends
    // a description that refers to itself.
    if (type == ARV_GC_PROPERTY_NODE_TYPE_P_VALUE && !linked && depth < kMaxLinks)
      if (ArvGcNode* next = arv_gc_property_node_get_linked_node(p)) linked = PollingTimeOf(next, depth + 1);
  }
  // Returned only after the last child, because the node's own <PollingTime> may stand behind its
  // <pValue> and takes precedence.
  return linked;
}

}  // namespace

extern "C" {

ZUN_STATUS ZunFeatureGetType(ZUN_FEATURE f, int32_t* type) {
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!type) return Fail(ZUN_ERR_INVALID_PARAMETER);
  *type = KindOf(f->node);
  // A node of no known kind leaves 0 in *type along with the error.
  return *type ? ZUN_OK : Fail(ZUN_ERR_INCOMPATIBLE_FEATURE);
}

ZUN_STATUS ZunFeatureGetAccessMode(ZUN_FEATURE f, int32_t* mode) {
  const auto hold = Hold(f);
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!mode) return Fail(ZUN_ERR_INVALID_PARAMETER);
  // GLib wants an unset error for each call, hence two of them. They are not passed on: the
  // answers alone choose the mode, and the status stays ZUN_OK.
  Error implemented, available;
  if (!arv_gc_feature_node_is_implemented(f->node, implemented.out())) {
    *mode = ZUN_ACCESS_NI;
  } else if (!arv_gc_feature_node_is_available(f->node, available.out())) {
    *mode = ZUN_ACCESS_NA;
  } else {
    switch (arv_gc_feature_node_get_actual_access_mode(f->node)) {
      case ARV_GC_ACCESS_MODE_RW: *mode = ZUN_ACCESS_RW; break;
      case ARV_GC_ACCESS_MODE_WO: *mode = ZUN_ACCESS_WO; break;
      // Read-only, and also any mode that is neither RW nor WO, so an unclear mode never promises
      // a write.
      default: *mode = ZUN_ACCESS_RO; break;
    }
  }
  return ZUN_OK;
}

ZUN_STATUS ZunFeatureGetVisibility(ZUN_FEATURE f, int32_t* visibility) {
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!visibility) return Fail(ZUN_ERR_INVALID_PARAMETER);
  switch (arv_gc_feature_node_get_visibility(f->node)) {
    case ARV_GC_VISIBILITY_INVISIBLE: *visibility = ZUN_VISIBILITY_INVISIBLE; break;
    case ARV_GC_VISIBILITY_GURU: *visibility = ZUN_VISIBILITY_GURU; break;
    case ARV_GC_VISIBILITY_EXPERT: *visibility = ZUN_VISIBILITY_EXPERT; break;
    // Beginner, and also a visibility Aravis leaves undefined.
    default: *visibility = ZUN_VISIBILITY_BEGINNER; break;
  }
  return ZUN_OK;
}

ZUN_STATUS ZunFeatureGetRepresentation(ZUN_FEATURE f, int32_t* representation) {
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!representation) return Fail(ZUN_ERR_INVALID_PARAMETER);
  ArvGcRepresentation r = ARV_GC_REPRESENTATION_UNDEFINED;
  // An enumeration fails both tests and ends in the error branch, since the macro excludes it.
  if (VORNC_INTEGER(f))
    r = arv_gc_integer_get_representation(ARV_GC_INTEGER(f->node));
  else if (VORNC_FLOAT(f))
    r = arv_gc_float_get_representation(ARV_GC_FLOAT(f->node));
  else
    return Fail(ZUN_ERR_INCOMPATIBLE_FEATURE);
  switch (r) {
    case ARV_GC_REPRESENTATION_LINEAR: *representation = ZUN_REPR_LINEAR; break;
    case ARV_GC_REPRESENTATION_LOGARITHMIC: *representation = ZUN_REPR_LOGARITHMIC; break;
    case ARV_GC_REPRESENTATION_BOOLEAN: *representation = ZUN_REPR_BOOLEAN; break;
    case ARV_GC_REPRESENTATION_PURE_NUMBER: *representation = ZUN_REPR_PURE_NUMBER; break;
    case ARV_GC_REPRESENTATION_HEX_NUMBER: *representation = ZUN_REPR_HEX; break;
    case ARV_GC_REPRESENTATION_IPV4_ADDRESS: *representation = ZUN_REPR_IPV4; break;
    case ARV_GC_REPRESENTATION_MAC_ADDRESS: *representation = ZUN_REPR_MAC; break;
    default: *representation = ZUN_REPR_UNDEFINED; break;
  }
  return ZUN_OK;
}

// The polling time of the description: the node's own <PollingTime>, else
// that of the node its value comes from (a feature's register). 0: none.
ZUN_STATUS ZunFeatureGetPollingTime(ZUN_FEATURE f, int64_t* milliseconds) {
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!milliseconds) return Fail(ZUN_ERR_INVALID_PARAMETER);
  *milliseconds = PollingTimeOf(ARV_GC_NODE(f->node), 0);
  return ZUN_OK;
}

ZUN_STATUS ZunFeatureGetCategory(ZUN_FEATURE f, char* text, uint32_t* size) {
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  return CopyText(f->category, text, size, kModule);
}

ZUN_STATUS ZunFeatureGetDisplayName(ZUN_FEATURE f, char* text, uint32_t* size) {
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  const char* display = arv_gc_feature_node_get_display_name(f->node);
  // A description need not give a display name; the feature's own name then stands in for it.
  return CopyText(display ? display : arv_gc_feature_node_get_name(f->node), text, size, kModule);
}

// The getters from here on differ only in the Aravis function they hand down. The Int32 and Int64
// forms read the same integer features, the former clamped.
ZUN_STATUS ZunFeatureGetInt32(ZUN_FEATURE f, int32_t* v) { return GetInt32(f, v, arv_gc_integer_get_value); }
ZUN_STATUS ZunFeatureGetInt32Min(ZUN_FEATURE f, int32_t* v) { return GetInt32(f, v, arv_gc_integer_get_min); }
ZUN_STATUS ZunFeatureGetInt32Max(ZUN_FEATURE f, int32_t* v) { return GetInt32(f, v, arv_gc_integer_get_max); }
ZUN_STATUS ZunFeatureGetInt32Inc(ZUN_FEATURE f, int32_t* v) { return GetInt32(f, v, arv_gc_integer_get_inc); }
ZUN_STATUS ZunFeatureGetInt64(ZUN_FEATURE f, int64_t* v) { return GetInt64(f, v, arv_gc_integer_get_value); }
ZUN_STATUS ZunFeatureGetInt64Min(ZUN_FEATURE f, int64_t* v) { return GetInt64(f, v, arv_gc_integer_get_min); }
ZUN_STATUS ZunFeatureGetInt64Max(ZUN_FEATURE f, int64_t* v) { return GetInt64(f, v, arv_gc_integer_get_max); }
ZUN_STATUS ZunFeatureGetInt64Inc(ZUN_FEATURE f, int64_t* v) { return GetInt64(f, v, arv_gc_integer_get_inc); }
// These take float nodes only: an integer feature is not converted but gives
// ZUN_ERR_INCOMPATIBLE_FEATURE.
ZUN_STATUS ZunFeatureGetDouble(ZUN_FEATURE f, double* v) { return GetDouble(f, v, arv_gc_float_get_value); }
ZUN_STATUS ZunFeatureGetDoubleMin(ZUN_FEATURE f, double* v) { return GetDouble(f, v, arv_gc_float_get_min); }
ZUN_STATUS ZunFeatureGetDoubleMax(ZUN_FEATURE f, double* v) { return GetDouble(f, v, arv_gc_float_get_max); }
ZUN_STATUS ZunFeatureGetDoubleInc(ZUN_FEATURE f, double* v) { return GetDouble(f, v, arv_gc_float_get_inc); }

ZUN_STATUS ZunFeatureGetDoublePrecision(ZUN_FEATURE f, int64_t* precision) {
  if (!precision) return Fail(ZUN_ERR_INVALID_PARAMETER);
  // Aravis reports no error for the precision, so the body ignores its argument and a float node
  // always succeeds.
  return Typed<ArvGcFloat>(f, VORNC_FLOAT(f), [&](GError**) {
    *precision = arv_gc_float_get_display_precision(ARV_GC_FLOAT(f->node));
  });
}

ZUN_STATUS ZunFeatureGetBool(ZUN_FEATURE f, uint8_t* value) {
  if (!value) return Fail(ZUN_ERR_INVALID_PARAMETER);
  return Typed<ArvGcBoolean>(f, f && ARV_IS_GC_BOOLEAN(f->node), [&](GError** e) {
    *value = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(f->node), e) ? 1 : 0;
  });
}

// Counts the entries available at the moment, the same list that ZunFeatureGetEnumString indexes.
// Another feature's change can alter it, so a count may be out of date by the time the entries are
// read.
ZUN_STATUS ZunFeatureGetEnumCount(ZUN_FEATURE f, uint32_t* count) {
  if (!count) return Fail(ZUN_ERR_INVALID_PARAMETER);
  return Typed<ArvGcEnumeration>(f, f && ARV_IS_GC_ENUMERATION(f->node), [&](GError** e) {
    guint n = 0;
    const char** values = arv_gc_enumeration_dup_available_string_values(ARV_GC_ENUMERATION(f->node), &n, e);
    // Only the array is the caller's to free; the strings in it belong to the nodes. On an error n
    // is still 0, and g_free accepts null.
    g_free(values);
    *count = n;
  });
}

ZUN_STATUS ZunFeatureGetEnumString(ZUN_FEATURE f, uint32_t index, char* text, uint32_t* size) {
  const auto hold = Hold(f);
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!ARV_IS_GC_ENUMERATION(f->node)) return Fail(ZUN_ERR_INCOMPATIBLE_FEATURE);
  Error error;
  guint n = 0;
  const char** values = arv_gc_enumeration_dup_available_string_values(ARV_GC_ENUMERATION(f->node), &n, error.out());
  if (error) {
    g_free(values);
    return error.Status(kModule);
  }
  // The index is tested here and again after g_free, so the array is released in either case. With
  // three entries, index 2 gives the last one, while index 3 makes an empty text, frees the array
  // and returns ZUN_ERR_OUT_OF_RANGE.
  const std::string entry = index < n ? values[index] : "";
  g_free(values);
  if (index >= n) return Fail(ZUN_ERR_OUT_OF_RANGE);
  return CopyText(entry, text, size, kModule);
}

ZUN_STATUS ZunFeatureToString(ZUN_FEATURE f, char* text, uint32_t* size) {
  const auto hold = Hold(f);
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  // A command has no value to show, so it is refused here as it is in ZunFeatureFromString.
  if (ARV_IS_GC_COMMAND(f->node)) return Fail(ZUN_ERR_INCOMPATIBLE_FEATURE);
  Error error;
  const char* value = arv_gc_feature_node_get_value_as_string(f->node, error.out());
  if (error) return error.Status(kModule);
  // The text belongs to the node, so it is copied out while the hold is still in place.
  return CopyText(value ? value : "", text, size, kModule);
}

ZUN_STATUS ZunFeatureFromString(ZUN_FEATURE f, const char* text) {
  if (!text) return Fail(ZUN_ERR_INVALID_PARAMETER);
  // Also the way to set an enumeration, by the name of its entry, since the integer setters refuse
  // that kind.
  return TypedWrite<ArvGcFeatureNode>(f, f && !ARV_IS_GC_COMMAND(f->node), [&](GError** e) {
    arv_gc_feature_node_set_value_from_string(f->node, text, e);
  });
}

ZUN_STATUS ZunFeatureSetInt32(ZUN_FEATURE f, int32_t value) { return ZunFeatureSetInt64(f, value); }

ZUN_STATUS ZunFeatureSetInt64(ZUN_FEATURE f, int64_t value) {
  return TypedWrite<ArvGcInteger>(f, VORNC_INTEGER(f), [&](GError** e) {
    arv_gc_integer_set_value(ARV_GC_INTEGER(f->node), value, e);
  });
}

ZUN_STATUS ZunFeatureSetDouble(ZUN_FEATURE f, double value) {
  // NaN and the infinities are refused before the handle is looked at, so they give
  // ZUN_ERR_INVALID_PARAMETER even with a null handle.
  if (!std::isfinite(value)) return Fail(ZUN_ERR_INVALID_PARAMETER);
  return TypedWrite<ArvGcFloat>(f, VORNC_FLOAT(f), [&](GError** e) {
    arv_gc_float_set_value(ARV_GC_FLOAT(f->node), value, e);
  });
}

ZUN_STATUS ZunFeatureSetBool(ZUN_FEATURE f, uint8_t value) {
  return TypedWrite<ArvGcBoolean>(f, f && ARV_IS_GC_BOOLEAN(f->node), [&](GError** e) {
    // Any value other than 0 means true, so 2 sets the same as 1.
    arv_gc_boolean_set_value(ARV_GC_BOOLEAN(f->node), value != 0, e);
  });
}

ZUN_STATUS ZunFeatureExecuteCommand(ZUN_FEATURE f) {
  // Goes the way of a write because a command can change other features: a successful one is
  // followed by NoteWrite.
  return TypedWrite<ArvGcCommand>(f, f && ARV_IS_GC_COMMAND(f->node), [&](GError** e) {
    arv_gc_command_execute(ARV_GC_COMMAND(f->node), e);
  });
}

ZUN_STATUS ZunFeatureIsSelector(ZUN_FEATURE f, uint8_t* selector) {
  // Having the selector interface is not enough, as Aravis gives it to nodes that select nothing;
  // the node itself is asked as well.
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!selector) return Fail(ZUN_ERR_INVALID_PARAMETER);
  *selector = ARV_IS_GC_SELECTOR(f->node) && arv_gc_selector_is_selector(ARV_GC_SELECTOR(f->node)) ? 1 : 0;
  return ZUN_OK;
}

// A feature without the selector interface has a count of 0 and ZUN_OK, not an error, so a caller
// can loop over the names of any feature without asking first.
ZUN_STATUS ZunFeatureGetSelectedFeatureCounts(ZUN_FEATURE f, uint32_t* count) {
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!count) return Fail(ZUN_ERR_INVALID_PARAMETER);
  *count = ARV_IS_GC_SELECTOR(f->node)
               ? g_slist_length(const_cast<GSList*>(arv_gc_selector_get_selected_features(ARV_GC_SELECTOR(f->node))))
               : 0;
  return ZUN_OK;
}

ZUN_STATUS ZunFeatureGetSelectedFeatureName(ZUN_FEATURE f, uint32_t index, char* text, uint32_t* size) {
  if (!f) return Fail(ZUN_ERR_INVALID_HANDLE);
  if (!ARV_IS_GC_SELECTOR(f->node)) return Fail(ZUN_ERR_OUT_OF_RANGE);
  // The cast only satisfies GLib, whose list functions take a mutable pointer; the list stays the
  // node's and is neither changed nor freed. Past its end g_slist_nth gives null, so with two
  // selected features index 2 is out of range.
  const GSList* item = g_slist_nth(const_cast<GSList*>(arv_gc_selector_get_selected_features(ARV_GC_SELECTOR(f->node))), index);
  if (!item) return Fail(ZUN_ERR_OUT_OF_RANGE);
  ArvGcFeatureNode* node = ARV_GC_FEATURE_NODE(item->data);
  return CopyText(arv_gc_feature_node_get_name(node), text, size, kModule);
}

}  // extern "C"
