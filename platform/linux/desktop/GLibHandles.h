/*
 * Pairs each kind of GLib pointer with the call that releases it, so a function can return early
 * without leaking. The unique_ptr aliases skip their deleter on null, so an empty handle needs no
 * check.
 */
#pragma once
// RAII owners for the GLib objects the back ends use.
#include <gio/gio.h>

#include <memory>
#include <string>

namespace murello::linuxdesktop {

struct GObjectUnref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GVariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

struct GFree {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GSchemaUnref {
    void operator()(GSettingsSchema* s) const { g_settings_schema_unref(s); }
};
using GSchemaPtr = std::unique_ptr<GSettingsSchema, GSchemaUnref>;

class GErrorPtr {
  public:
    GErrorPtr() = default;
    GErrorPtr(const GErrorPtr&) = delete;
    GErrorPtr& operator=(const GErrorPtr&) = delete;
    ~GErrorPtr() { Clear(); }
    // GLib expects the slot it is given to hold null, so an earlier error is freed first; one
    // object can then serve several calls in a row.
    GError** out() {
        Clear();
        return &error_;
    }
    const GError* get() const { return error_; }
    std::string message() const { return error_ != nullptr ? error_->message : std::string(); }
    void Clear() {
        if (error_ != nullptr) {
            g_error_free(error_);
            error_ = nullptr;
        }
    }

  private:
    GError* error_ = nullptr;
};

// Takes ownership of s: the text is copied and the original freed. Null gives an empty string.
inline std::string TakeString(gchar* s) {
    GCharPtr owner(s);
    return owner ? std::string(owner.get()) : std::string();
}

}  // namespace murello::linuxdesktop
