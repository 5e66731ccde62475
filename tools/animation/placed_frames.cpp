/*
 * Checks a canvas and its frames against the player's limits, and steps through an animation's
 * frames on one RGBA canvas. For each frame, next() first undoes the frame before as its disposal
 * says, then saves the pixels below if this frame is to be restored, and only then has the derived
 * class's decodeFrame draw. With Reading::check there is no canvas, but the same steps run, so
 * problems and warnings arise by the same path. restart() goes back to the first frame.
 */
#include "tools/animation/placed_frames.h"

#include <algorithm>
#include <cstdio>

#include "base/limits.h"
#include "tools/foundation/grouped_number.h"

namespace tamrivo::tool {

namespace {

constexpr std::uint64_t rgbaBytes = 4;

}  // namespace

std::string sizeText(std::int64_t width, std::int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string placeText(std::int64_t width, std::int64_t height, std::int64_t left,
                      std::int64_t top) {
  return sizeText(width, height) + " at " + std::to_string(left) + "," + std::to_string(top);
}

Check canvasSizeProblem(const std::string& name, std::int64_t width, std::int64_t height) {
  // The sides are checked before the area, so the product below is taken only of sides within the
  // GIF's limit.
  if (std::max(width, height) > largestGifSide) {
    return Problem{name + "'s canvas of " + sizeText(width, height) +
                   " is too large: the player's GIF holds at most " +
                   grouped(static_cast<std::uint64_t>(largestGifSide)) + " pixels a side"};
  }
  if (width * height <= largestPicture) return std::nullopt;
  return Problem{name + "'s canvas of " + sizeText(width, height) +
                 " is too large: a player shows at most " +
                 grouped(static_cast<std::uint64_t>(largestPicture)) + " pixels"};
}

Check decodeBudgetProblem(const std::string& name, const FrameLayout& layout) {
  std::uint64_t frames = 0;
  std::uint64_t bytes = 0;
  bool within = true;
  for (const PlacedFrame& frame : layout.frames) {
    const std::uint64_t frameBytes = static_cast<std::uint64_t>(frame.rect.width()) *
                                     static_cast<std::uint64_t>(frame.rect.height()) * rgbaBytes;
    // The budget is asked with the totals before this frame. The loop goes on after a refusal so
    // that the message gives the whole need; a 640x480 frame adds 1,228,800 bytes.
    within = within && fitsDecodeBudget(frames, bytes, frameBytes);
    ++frames;
    bytes += frameBytes;
  }
  if (within) return std::nullopt;
  std::string needs;
  if (frames > static_cast<std::uint64_t>(maxFrameCount)) {
    needs = grouped(frames) + " frames (at most " +
            grouped(static_cast<std::uint64_t>(maxFrameCount)) + ")";
  }
  if (bytes > maxFramePixelBytes) {
    needs += (needs.empty() ? "" : " and ") + grouped(bytes) +
             " bytes of decoded frames (at most " + grouped(maxFramePixelBytes) + ")";
  }
  return Problem{name + " is past the limits of what pack decodes: it would need " + needs};
}

std::string chunkName(std::string_view type) {
  const bool printable = std::all_of(type.begin(), type.end(), [](char c) {
    return c > 0x20 && c < 0x7F && c != '"' && c != '\\';
  });
  if (printable) return std::string(type);
  std::string text = "\"";
  for (const char c : type) {
    // A space makes the name quoted but is not itself escaped, so a type ending in a space shows
    // where it ends.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      text += c;
    } else {
      char escape[5];
      // The cast keeps a negative char from widening to more than two hex digits, which is all
      // `escape` has room for.
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
      text += escape;
    }
  }
  return text + "\"";
}

RgbaCanvas::RgbaCanvas(int width, int height)
    : width_(width), pixels_(static_cast<std::size_t>(width) * height * rgbaBytes, 0) {}

void RgbaCanvas::clear(const ScreenRect& rect) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    std::fill_n(at(rect.left, y), static_cast<std::size_t>(rect.width()) * rgbaBytes, 0);
  }
}

void RgbaCanvas::clearAll() { std::fill(pixels_.begin(), pixels_.end(), 0); }

// `to` holds the rectangle's rows packed without gaps; it is written when `fromCanvas` is true and
// read when it is false.
void RgbaCanvas::copyRows(const ScreenRect& rect, std::uint8_t* to, bool fromCanvas) {
  const std::size_t rowBytes = static_cast<std::size_t>(rect.width()) * rgbaBytes;
  for (int y = rect.top; y < rect.bottom; ++y, to += rowBytes) {
    if (fromCanvas) {
      std::copy_n(at(rect.left, y), rowBytes, to);
    } else {
      std::copy_n(to, rowBytes, at(rect.left, y));
    }
  }
}

// There is one saved rectangle, so a second save() replaces the first.
void RgbaCanvas::save(const ScreenRect& rect) {
  savedRect_ = rect;
  saved_.resize(static_cast<std::size_t>(rect.width()) * rect.height() * rgbaBytes);
  copyRows(rect, saved_.data(), true);
}

void RgbaCanvas::restore() { copyRows(savedRect_, saved_.data(), false); }

PlacedFrameReader::PlacedFrameReader(FrameLayout layout, Reading reading)
    : layout_(std::move(layout)), warnings_(layout_.warnings) {
  if (reading == Reading::pictures) canvas_.emplace(layout_.width, layout_.height);
  for (const PlacedFrame& frame : layout_.frames) durations_.push_back(frame.milliseconds);
}

bool PlacedFrameReader::next(CanvasFrame& out) {
  if (problem_ || stopped_ || shown_ == layout_.frames.size()) return false;
  ScreenRect changed;
  if (shown_ > 0) changed = dispose(layout_.frames[shown_ - 1]);
  const PlacedFrame& frame = layout_.frames[shown_];
  // This must follow dispose(), which may still need the earlier saved pixels, and come before
  // decodeFrame draws over the rectangle.
  if (canvas_ && frame.disposal == Disposal::restore) canvas_->save(frame.rect);
  if (Check problem = decodeFrame(shown_, canvas_ ? &*canvas_ : nullptr)) {
    // A bad first frame leaves nothing to show and is a problem; a later one ends the animation
    // with a warning. Either way, further calls return false until restart().
    if (shown_ == 0) {
      problem_ = std::move(problem);
    } else {
      stopped_ = true;
      warnings_.push_back(problem->text + "; the animation ends before it, as in a browser");
    }
    return false;
  }
  ++shown_;
  out.rgba = canvas_ ? canvas_->pixels() : std::span<const std::uint8_t>{};
  // The area covers what disposal changed as well as what this frame drew, and `out.rgba` views
  // the live canvas, which the next call alters.
  out.changed = unite(changed, frame.rect);
  out.milliseconds = frame.milliseconds;
  return true;
}

ScreenRect PlacedFrameReader::dispose(const PlacedFrame& frame) {
  if (frame.disposal == Disposal::keep) return {};
  if (canvas_ && frame.disposal == Disposal::clear) canvas_->clear(frame.rect);
  if (canvas_ && frame.disposal == Disposal::restore) canvas_->restore();
  // The rectangle is returned even without a canvas, so both readings report the same changed
  // area.
  return frame.rect;
}

void PlacedFrameReader::restart() {
  if (canvas_) canvas_->clearAll();
  shown_ = 0;
  stopped_ = false;
  problem_.reset();
  // Back to the layout's own warnings, or a replay would list the stopping frame twice.
  warnings_ = layout_.warnings;
}

}  // namespace tamrivo::tool
