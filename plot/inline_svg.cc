#include "plot/inline_svg.h"

#include <map>

namespace felk::plot {
namespace {

constexpr const char* kSymbolStart = "<symbol overflow=\"visible\" id=\"";
constexpr const char* kSymbolEnd = "</symbol>";

// Rewrites every id="X", href="#X" and url(#X) of `svg` with `rename(X)`, in one pass.
template <typename Rename>
std::string RewriteIds(const std::string& svg, Rename rename) {
  static const std::string kOpeners[] = {"id=\"", "href=\"#", "url(#"};
  std::size_t next[3];
  for (int k = 0; k < 3; ++k) next[k] = svg.find(kOpeners[k]);
  std::string out;
  out.reserve(svg.size());
  std::size_t at = 0;
  while (true) {
    int k = 0;
    for (int j = 1; j < 3; ++j) if (next[j] < next[k]) k = j;
    if (next[k] == std::string::npos) break;
    const std::size_t name_start = next[k] + kOpeners[k].size();
    const std::size_t name_end = svg.find_first_of("\")", name_start);
    if (name_end == std::string::npos) break;
    out.append(svg, at, name_start - at);
    out += rename(svg.substr(name_start, name_end - name_start));
    at = name_end;
    next[k] = svg.find(kOpeners[k], at);
  }
  out.append(svg, at, std::string::npos);
  return out;
}

}  // namespace

std::string InlineSvgs::Adopt(std::string svg) {
  const std::string prefix = "p" + std::to_string(++drawings_) + "-";
  std::map<std::string, std::string> local;  // this drawing's glyph id -> page-wide id
  const std::string start = kSymbolStart, end = kSymbolEnd;
  std::string kept;  // the drawing without the glyphs that earlier drawings define
  kept.reserve(svg.size());
  std::size_t copied = 0;
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at)) {
    const std::size_t id_end = svg.find('"', at + start.size());
    const std::size_t close = id_end == std::string::npos ? id_end : svg.find(end, id_end);
    if (close == std::string::npos) break;
    const std::string id = svg.substr(at + start.size(), id_end - at - start.size());
    auto [it, is_new] = glyphs_.emplace(svg.substr(id_end, close - id_end),
                                        "fg" + std::to_string(glyphs_.size() + 1));
    local[id] = it->second;
    std::size_t after = close + end.size();
    if (!is_new) {
      if (after < svg.size() && svg[after] == '\n') ++after;
      kept.append(svg, copied, at - copied);
      copied = after;
    }
    at = after;
  }
  kept.append(svg, copied, std::string::npos);
  return RewriteIds(kept, [&](const std::string& id) {
    auto it = local.find(id);
    return it != local.end() ? it->second : prefix + id;
  });
}

}  // namespace felk::plot
