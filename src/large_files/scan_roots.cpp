#include "large_files/scan_roots.h"

namespace orvane {
namespace {

// Categories that begin with "AI" or "Active" record files from 1 MiB, the others from 10 MiB.
constexpr uint64_t kSmall = 1'048'576;
constexpr uint64_t kLarge = 10'485'760;

}  // namespace

const std::array<ScanRoot, 12> kScanRoots{{
    {".codex/archived_sessions", "AI archived history", "Codex", kSmall},
    {".codex/recordings", "AI recordings", "Codex", kSmall},
    {".ollama/models", "Downloaded AI models", "Ollama", kLarge},
    {".cache/huggingface", "Downloaded AI models", "Hugging Face", kLarge},
    {".claude/projects", "AI history \u2014 protected", "Claude", kSmall},
    {".codex/sessions", "Active history \u2014 protected", "Codex", kSmall},
    {"Downloads", "Downloads and archives", "Downloads", kLarge, platform::UserFolder::kDownload},
    {"Desktop", "Personal files \u2014 review", "Desktop", kLarge, platform::UserFolder::kDesktop},
    {"Documents", "Personal files \u2014 review", "Documents", kLarge,
     platform::UserFolder::kDocuments},
    // Only the linux layout places these; under the macos one they are missing roots.
    {"Videos", "Personal files \u2014 review", "Videos", kLarge, platform::UserFolder::kVideos},
    {"Music", "Personal files \u2014 review", "Music", kLarge, platform::UserFolder::kMusic},
    {"Pictures", "Personal files \u2014 review", "Pictures", kLarge,
     platform::UserFolder::kPictures},
}};

}  // namespace orvane
