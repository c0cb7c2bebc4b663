#include "shell/gtk/web_context.h"

#include <string>

#include "platform/user_folders.h"
#include "shell/embedded_files.h"
#include "shell/page_assets.h"

namespace orvane::gtk {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error =
      g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "This page is not part of Orvane.");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Serves the embedded page; anything else is not found. Paths stay escaped here, so an escape
// never resolves to a file outside the page.
void serve_page_asset(WebKitURISchemeRequest* request, gpointer) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr) {
    finish_not_found(request);
    return;
  }
  const char* host = g_uri_get_host(uri);
  std::optional<PageAsset> asset;
  if (host != nullptr && std::string_view(host) == "app") {
    asset = find_page_asset(embedded_page_assets(), g_uri_get_path(uri));
  }
  g_uri_unref(uri);
  if (!asset) {
    finish_not_found(request);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(
      asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset->bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, std::string(asset->mime_type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

Result<WebKitWebContext*> create_web_context(bool automation) {
  // The page keeps its care state in local storage, which must outlive the process: in Orvane's
  // own data and cache folders, by the platform's one rule for them. Without a home folder to
  // hold them nothing is kept, as nothing else of Orvane's is.
  const auto data = platform::data_folder();
  const auto cache = platform::own_cache_folder();
  WebKitWebsiteDataManager* storage =
      data && cache
          ? webkit_website_data_manager_new("base-data-directory", data->c_str(),
                                            "base-cache-directory", cache->c_str(), nullptr)
          : webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(storage);
  g_object_unref(storage);
  if (context == nullptr) return Failure{"the web view could not be prepared"};

  // One local page that never changes while the app runs: no page or memory caches to speak of.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_set_spell_checking_enabled(context, FALSE);

  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page_asset, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  // The page's scripts are modules, which load under CORS rules.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_set_automation_allowed(context, automation ? TRUE : FALSE);
  return context;
}

WebKitSettings* create_web_settings() {
  return webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "enable-write-console-messages-to-stdout", FALSE,
      "javascript-can-open-windows-automatically", FALSE, "enable-page-cache", FALSE,
      "enable-webgl", FALSE, "enable-webaudio", FALSE, "enable-media", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, "enable-dns-prefetching", FALSE,
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
}

}  // namespace orvane::gtk
