#include "tools/rewrite/player_rewrite.h"

#include <algorithm>

#include "base/limits.h"
#include "picture/compositing.h"
#include "picture/frame_sequence.h"
#include "tools/gif/gif_blocks.h"
#include "tools/gif/gif_encoder.h"
#include "tools/rewrite/browser_frames.h"
#include "tools/rewrite/change_rects.h"
#include "tools/rewrite/colour_census.h"
#include "tools/rewrite/colour_mapper.h"
#include "tools/rewrite/quantizer.h"

namespace tamrivo::tool {

namespace {

constexpr int paletteSize = 256;
// Frames that change nothing lend their time to the one before up to the
// longest delay a GIF can write.
constexpr int longestMergedDelay = 65535;
constexpr int disposalToBackground = 2;
// A graphic control extension and an image descriptor.
constexpr std::size_t imageHeadBytes = 8 + 10;
// What the pictures of a WebP, APNG or clip may hold between the colour
// count and the writing, so that the writing does not decode them again:
// within what the 32-bit tool can hold beside the rest of its work. Past it,
// they are decoded again.
constexpr std::size_t heldPictureBytes = (sizeof(void*) < 8 ? 96 : 256) * std::size_t{1} << 20;

std::string frameName(int number) { return "frame " + std::to_string(number); }

std::string sizeText(const GifScreen& screen) {
  return std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

ScreenRect imageRect(const GifImage& image, const GifScreen& screen) {
  // An image wholly outside comes out empty: on a screen 100 wide, one from 120 to 150 becomes 100
  // to 100.
  return {std::min(image.left, screen.width), std::min(image.top, screen.height),
          std::min(image.left + image.width, screen.width),
          std::min(image.top + image.height, screen.height)};
}

// The player's picture, made by the player's own compositing: every image
// copied as it is over a canvas of the logical screen as written, which
// starts at index 0; indices go through the global colour table.
class PlayerPicture {
 public:
  // The table is held by reference, so the screen must have one and must outlive this object.
  explicit PlayerPicture(const GifScreen& written) : table_(*written.globalTable) {
    createBitmap(canvas_, written.width, written.height);
  }
  ~PlayerPicture() { releaseBitmap(canvas_); }
  // A copy would release the same canvas a second time.
  PlayerPicture(const PlayerPicture&) = delete;
  PlayerPicture& operator=(const PlayerPicture&) = delete;

  void draw(const GifImage& image) {
    if (image.pixels.bitmap().pixels == nullptr) return;
    Rect rect{image.left, image.top, image.left + image.width, image.top + image.height};
    // The image's transparent index, disposal and local table are not passed on, so where they
    // matter the canvas departs from a browser's picture.
    compositeFrame(canvas_, image.pixels.bitmap(), rect, 0, 0, -1);
  }

  // How many pixels of `rect` show another colour than `picture`, a picture
  // of the canvas's size.
  std::int64_t differences(std::span<const Colour> picture, const ScreenRect& rect) const {
    std::int64_t count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      // Rows are counted from the top here but from the bottom in the bitmap.
      const std::uint8_t* indices = rowAddress(canvas_, 0, canvas_.height - 1 - y);
      const Colour* colours = picture.data() + static_cast<std::size_t>(y) * canvas_.width;
      for (int x = rect.left; x < rect.right; ++x) {
        // An index past the table counts as a difference, and testing it first keeps the lookup
        // inside the table.
        if (indices[x] >= table_.size() || table_[indices[x]] != colours[x]) ++count;
      }
    }
    return count;
  }

 private:
  const ColourList& table_;
  IndexedBitmap canvas_{};
};

// What in a frame makes the player's picture differ.
std::string causesOf(const GifImage& image, int previousDisposal, int frameNumber,
                     const GifScreen& screen) {
  // Every condition that holds is listed, without proof that it changed a pixel.
  std::vector<std::string> causes;
  if (image.transparentIndex >= 0) causes.push_back("transparency");
  // A local table equal to the global one gives the same colours, so it is no cause.
  if (image.localTable && image.localTable != screen.globalTable) {
    causes.push_back("a local colour table");
  }
  if (previousDisposal >= disposalToBackground) causes.push_back("the previous frame's disposal");
  if (image.left + image.width > screen.width || image.top + image.height > screen.height) {
    causes.push_back("the image reaches outside the logical screen");
  }
  if (frameNumber == 1 && !(image.left == 0 && image.top == 0 && image.width >= screen.width &&
                            image.height >= screen.height)) {
    causes.push_back("the first image does not cover the logical screen");
  }
  std::string text;
  for (const std::string& cause : causes) text += (text.empty() ? "" : ", ") + cause;
  return text.empty() ? "colour indices beyond the global colour table" : text;
}

// Counts the colours of what changed, so that the work follows the changes
// rather than the number of frames times the screen.
void countColours(ColourCensus& census, std::span<const Colour> picture, int width,
                  const ScreenRect& changed) {
  for (int y = changed.top; y < changed.bottom; ++y) {
    census.add(picture.subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(changed.left),
                               static_cast<std::size_t>(changed.width())));
  }
}

// Whether the player shows a frame of `delay` for another time than a browser.
bool showsOtherwise(int delay) {
  // browserDelay() is in hundredths, so it is multiplied by 10 to compare milliseconds.
  return frameShowMilliseconds(delay) != static_cast<std::uint32_t>(browserDelay(delay)) * 10;
}

// Frames with a delay that the player times differently.
struct ShortDelays {
  int count = 0;
  int first = 0;
};

// `name` is what the animation is called: "the GIF", "the animation".
std::vector<std::string> loopWarnings(std::optional<int> loopCount, int frames,
                                      const std::string& name) {
  // With a single frame, looping changes nothing that can be seen.
  if (frames < 2) return {};
  if (!loopCount) return {name + " plays once in a browser; the player loops it forever"};
  // A count of 0 asks for endless looping, which is what the player does.
  if (*loopCount == 0) return {};
  return {name + " asks to stop after " + std::to_string(*loopCount) +
          " repeats; the player loops it forever"};
}

// Shows every frame as a browser does and as the player would, comparing the
// two; counts the colours when a census is given.
PlayerFit survey(BrowserFrames& frames, const ProgressReport& progress, int images,
                 ColourCensus* census) {
  PlayerFit fit;
  if (fit.problem = frames.problem(); fit.problem) return fit;
  const GifScreen& screen = frames.screen();
  const GifScreen& written = frames.writtenScreen();
  std::optional<PlayerPicture> player;
  if (!screen.globalTable) {
    fit.differences.push_back("it has no global colour table, which the player needs");
  } else if (written.width != screen.width || written.height != screen.height) {
    fit.differences.push_back("a browser widens the logical screen of " + sizeText(written) +
                              " to " + sizeText(screen) + " to show the first image whole");
  } else {
    player.emplace(written);
  }
  ShortDelays shortDelays;
  int previousDisposal = 0;
  while (frames.next()) {
    const GifImage& image = frames.image();
    const int number = frames.frameNumber();
    const ScreenRect whole{0, 0, screen.width, screen.height};
    const ScreenRect changed = number == 1 ? whole : frames.changed();
    if (census) countColours(*census, frames.picture(), screen.width, changed);
    if (player) {
      player->draw(image);
      const ScreenRect rect =
          number == 1 ? whole : unite(frames.changed(), imageRect(image, screen));
      if (const std::int64_t differing = player->differences(frames.picture(), rect);
          differing > 0) {
        fit.differences.push_back(frameName(number) + " shows " + std::to_string(differing) +
                                  " pixels otherwise in the player (" +
                                  causesOf(image, previousDisposal, number, screen) + ")");
        player.reset();
      }
    }
    if (showsOtherwise(image.delay) && shortDelays.count++ == 0) shortDelays.first = number;
    fit.milliseconds += std::int64_t{browserDelay(image.delay)} * 10;
    previousDisposal = image.disposal;
    if (progress) progress("reading", number, images);
  }
  fit.frames = frames.frameNumber();
  if (fit.frames == 0) {
    fit.problem = Problem{frames.stoppedAtBrokenImage()
                              ? "the GIF's first image data is not whole, and a browser shows "
                                "nothing"
                              : "the GIF has no frames"};
    return fit;
  }
  fit.writtenForPlayer = frames.playerForm();
  fit.width = screen.width;
  fit.height = screen.height;
  if (fit.frames > 1 && shortDelays.count > 0 && !fit.writtenForPlayer) {
    fit.differences.push_back(
        std::to_string(shortDelays.count) + " frames with a delay of 0 or 1 (the first is " +
        frameName(shortDelays.first) + ") last 10 ms in the player and 100 ms in a browser");
  }
  if (frames.stoppedAtBrokenImage()) {
    fit.differences.push_back("a browser ends the animation before " + frameName(fit.frames + 1) +
                              ", whose image data is not whole; the player reads on");
  }
  if (frames.irregular()) {
    fit.differences.push_back("it has blocks that the player reads otherwise than a browser");
  }
  fit.showsAsBrowser = fit.differences.empty();
  fit.warnings = frames.streamWarnings();
  fit.loopCount = frames.loopCount();
  for (std::string& warning : loopWarnings(fit.loopCount, fit.frames, "the GIF")) {
    fit.warnings.push_back(std::move(warning));
  }
  return fit;
}

std::vector<Rgb> rgbPalette(const ColourList& palette) {
  std::vector<Rgb> colours;
  for (const Colour colour : palette) {
    colours.push_back({static_cast<std::uint8_t>(redOf(colour)),
                       static_cast<std::uint8_t>(greenOf(colour)),
                       static_cast<std::uint8_t>(blueOf(colour))});
  }
  return colours;
}

// Writes the browser's pictures as the player shows them: the first as an
// image over the whole screen, each later one as the changes since the
// previous picture. A frame becomes several images only where each partial
// picture misses at most 1% of the screen's pixels, and the images stay
// within the player's frame limit.
class PlayerGifWriter {
 public:
  // shown_ is declared before next_, so its size is known when next_ is made. On a screen of 320 ×
  // 240, missedPixels_ is 76800 / 100 = 768. When the frames already reach the player's limit, no
  // spare images are left and each frame stays one image.
  PlayerGifWriter(int width, int height, const ColourList& palette, const PlayerFit& fit,
                  bool split, std::size_t expectedSize)
      : width_(width),
        height_(height),
        writer_(width, height, rgbPalette(palette), fit.loopCount),
        shown_(static_cast<std::size_t>(width_) * height_, 0),
        next_(shown_.size(), 0),
        spareImages_(split ? std::max(0, maxFrameCount - fit.frames) : 0),
        missedPixels_(static_cast<std::int64_t>(shown_.size()) / 100) {
    writer_.reserve(expectedSize);
    // Goes in ahead of the images; GifReader reports it as playerForm() when the GIF is read
    // again.
    writer_.putApplication(playerFormMark, {});
  }

  // Callers write the new indices into this buffer and leave unchanged pixels alone, since it
  // still holds the picture before.
  std::span<std::uint8_t> next() { return next_; }
  ScreenRect screen() const { return {0, 0, width_, height_}; }

  // Writes what changed from the shown picture to the next one within
  // `region`, to be shown for `delay` hundredths.
  void show(const ScreenRect& region, int delay, bool first) {
    if (first) {
      put(screen(), delay);
    } else {
      // Each image needs at least one hundredth of the frame's time, so a delay of 3 allows at
      // most 3 images however many are spare. A delay of 0 still allows one.
      const int images = std::max(1, std::min(delay, 1 + spareImages_));
      const std::vector<ScreenRect> rects =
          findChanges(shown_, next_, width_, region, {images, missedPixels_});
      const int before = images_;
      putChanges(rects, delay);
      // One image a frame was set aside from the start, so only the images beyond it use up
      // spares. A frame merged into the one before gives nothing back.
      spareImages_ -= std::max(0, images_ - before - 1);
    }
    // Makes both buffers equal again, which the next comparison relies on; outside the region they
    // did not change.
    copyRect(region, next_, shown_);
  }

  int images() const { return images_; }
  Bytes finish() { return writer_.finish(); }

 private:
  void putChanges(const std::vector<ScreenRect>& rects, int delay) {
    // Nothing changed, so the image before stays longer: a delay of 10 followed by an unchanged 5
    // becomes 15.
    if (rects.empty() && writer_.lastDelay() + delay <= longestMergedDelay) {
      writer_.setLastDelay(static_cast<std::uint16_t>(writer_.lastDelay() + delay));
      return;
    }
    // The sum would pass the longest delay, so one pixel is written again with its present index
    // just to carry the time.
    if (rects.empty()) return put({0, 0, 1, 1}, delay);
    if (rects.size() == 1) return put(rects.front(), delay);
    putSmaller(rects, delay);
  }

  // The rectangles as images, or one image around them when that comes out
  // no larger: the area the cuts save is only an estimate of the bytes. The
  // pieces are compressed only while together they stay smaller.
  void putSmaller(const std::vector<ScreenRect>& rects, int delay) {
    ScreenRect around;
    for (const ScreenRect& rect : rects) around = unite(around, rect);
    const Bytes whole = writer_.compress(pixelsOf(around));
    std::vector<Bytes> pieces;
    std::size_t piecesSize = imageHeadBytes * (rects.size() - 1);
    for (std::size_t i = 0; i < rects.size() && piecesSize < whole.size(); ++i) {
      pieces.push_back(writer_.compress(pixelsOf(rects[i])));
      piecesSize += pieces.back().size();
    }
    if (whole.size() <= piecesSize) return putCompressed(around, whole, delay);
    const std::size_t count = rects.size();
    for (std::size_t i = 0; i < count; ++i) {
      putCompressed(rects[i], pieces[i], i + 1 < count ? 1 : delay - static_cast<int>(count - 1));
    }
  }

  std::span<const std::uint8_t> pixelsOf(const ScreenRect& rect) {
    // Packs the rows without gaps. The returned view is good until the next call, which may move
    // or overwrite the buffer.
    scratch_.resize(static_cast<std::size_t>(rect.width()) * rect.height());
    for (int y = rect.top; y < rect.bottom; ++y) {
      std::copy_n(next_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + rect.left, rect.width(),
                  scratch_.begin() + static_cast<std::ptrdiff_t>(y - rect.top) * rect.width());
    }
    return scratch_;
  }

  void put(const ScreenRect& rect, int delay) {
    writer_.putImage({rect.left, rect.top, rect.width(), rect.height()}, pixelsOf(rect),
                     static_cast<std::uint16_t>(delay));
    // images_ has to grow with each image written, as show() works out the spares used from it.
    ++images_;
  }

  void putCompressed(const ScreenRect& rect, const Bytes& imageData, int delay) {
    writer_.putCompressedImage({rect.left, rect.top, rect.width(), rect.height()}, imageData,
                               static_cast<std::uint16_t>(delay));
    ++images_;
  }

  void copyRect(const ScreenRect& rect, const std::vector<std::uint8_t>& from,
                std::vector<std::uint8_t>& to) const {
    for (int y = rect.top; y < rect.bottom; ++y) {
      const auto start = static_cast<std::ptrdiff_t>(y) * width_ + rect.left;
      std::copy_n(from.begin() + start, rect.width(), to.begin() + start);
    }
  }

  int width_;
  int height_;
  GifWriter writer_;
  // Indices of the picture that the player shows after the images written so far.
  std::vector<std::uint8_t> shown_;
  // Indices of the picture being built; outside the region of a frame they equal shown_.
  std::vector<std::uint8_t> next_;
  std::vector<std::uint8_t> scratch_;
  int images_ = 0;
  int spareImages_;  // images beyond one a frame that the player's limit leaves
  std::int64_t missedPixels_;
};

void mapRegion(std::span<const Colour> picture, int width, const ScreenRect& region,
               ColourMapper& mapper, std::span<std::uint8_t> indices) {
  if (region.empty()) return;
  for (int y = region.top; y < region.bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    const Colour* const from = picture.data() + row;
    std::uint8_t* const to = indices.data() + row;
    // Pictures come in runs of one colour: a run asks the mapper once.
    Colour last = from[region.left];
    std::uint8_t index = mapper.indexOf(last);
    for (int x = region.left; x < region.right; ++x) {
      if (from[x] != last) {
        last = from[x];
        index = mapper.indexOf(last);
      }
      to[x] = index;
    }
  }
}

// Writes the pictures of `pictures` (BrowserFrames or CanvasPictures) on a
// screen of `width` × `height`.
template <class Pictures>
Bytes writePictures(Pictures& pictures, int width, int height, const PlayerFit& fit,
                    const ColourList& palette, const RewriteOptions& options, bool dither,
                    std::size_t expectedSize, const ProgressReport& progress, int& images) {
  // The writer and the mapper must get the same palette in the same order, as the indices of one
  // are the table positions of the other.
  PlayerGifWriter writer(width, height, palette, fit, options.split, expectedSize);
  ColourMapper mapper(palette);
  std::optional<ChangeDitherer> ditherer;
  // One ditherer serves the whole animation, because it has to remember the picture before.
  if (dither) ditherer.emplace(width, height);
  while (pictures.next()) {
    const bool first = pictures.frameNumber() == 1;
    // The first picture fills the whole buffer, whatever the source says has changed.
    const ScreenRect region = first ? writer.screen() : pictures.changed();
    if (ditherer) {
      ditherer->map(pictures.picture(), region, mapper, writer.next());
    } else {
      mapRegion(pictures.picture(), width, region, mapper, writer.next());
    }
    // Comes after the mapping, since it compares the finished buffer with the picture shown.
    writer.show(region, pictures.delay(), first);
    if (progress) progress("writing", pictures.frameNumber(), fit.frames);
  }
  images = writer.images();
  return writer.finish();
}

// Writes the frames that the survey showed, again from the start.
Bytes writeForPlayer(BrowserFrames& frames, std::size_t gifSize, const RewriteOptions& options,
                     const PlayerFit& fit, const ColourList& palette, bool dither,
                     const ProgressReport& progress, int& images) {
  // The survey has run through the frames to their end.
  frames.restart();
  // Rewrites come out near the original's size.
  return writePictures(frames, frames.screen().width, frames.screen().height, fit, palette, options,
                       dither, gifSize + gifSize / 4, progress, images);
}

ColourList paletteOf(const ColourCensus& census) {
  // Up to 256 colours go into the palette as they are, the most used first; more are reduced to
  // 256 by the quantiser.
  return census.exact() ? census.exactColours()
                        : choosePalette(census.weightedColours(), paletteSize);
}

// What a reading of `frames` frames of another animation found.
PlayerFit canvasFit(const CanvasReader& reader, int frames, const FrameTiming& timing) {
  PlayerFit fit;
  // The numbers are filled in before the problem is looked at, so a failed reading still tells how
  // far it came.
  fit.frames = frames;
  fit.width = reader.width();
  fit.height = reader.height();
  fit.milliseconds = timing.endMilliseconds();
  if (reader.problem()) {
    fit.problem = reader.problem();
    return fit;
  }
  if (frames == 0) {
    fit.problem = Problem{"the animation has no frames"};
    return fit;
  }
  fit.loopCount = reader.loopCount();
  // Added whatever the pictures hold, so a canvas animation is not compared pixel by pixel.
  fit.differences.push_back("the player shows GIFs only");
  fit.warnings = reader.warnings();
  const auto add = [&fit](const std::vector<std::string>& more) {
    fit.warnings.insert(fit.warnings.end(), more.begin(), more.end());
  };
  add(timing.warnings());
  add(loopWarnings(fit.loopCount, frames, "the animation"));
  return fit;
}

}  // namespace

std::string loopWords(std::optional<int> loopCount, int frames) {
  if (frames < 2) return "one picture";
  if (!loopCount) return "plays once";
  if (*loopCount == 0) return "loops forever";
  // The count is of repeats after the first showing, so 3 means that it plays 4 times.
  return "plays " + std::to_string(*loopCount + 1) + " times";
}

PlayerFit assessForPlayer(std::span<const std::uint8_t> gif, const RewriteOptions& options) {
  BrowserFrames frames(gif, options.background);
  return survey(frames, {}, 0, nullptr);
}

PlayerRewrite rewriteForPlayer(std::span<const std::uint8_t> gif, const RewriteOptions& options,
                               const ProgressReport& progress, int images) {
  PlayerRewrite rewrite;
  ColourCensus census;
  BrowserFrames frames(gif, options.background, true);
  rewrite.fit = survey(frames, progress, images, &census);
  if (rewrite.fit.problem || rewrite.fit.showsAsBrowser) return rewrite;
  rewrite.exactColours = census.exact();
  const ColourList palette = paletteOf(census);
  rewrite.colours = static_cast<int>(palette.size());
  rewrite.gif = writeForPlayer(frames, gif.size(), options, rewrite.fit, palette,
                               options.dither && !census.exact(), progress, rewrite.imagesWritten);
  return rewrite;
}

PlayerRewrite rewriteCanvases(CanvasReader& reader, const RewriteOptions& options, int minDelay,
                              const ProgressReport& progress) {
  PlayerRewrite rewrite;
  ColourCensus census;
  HeldPictures held(reader.width(), reader.height(), heldPictureBytes);
  {
    CanvasPictures counted(reader, options.background, minDelay);
    const ScreenRect whole{0, 0, reader.width(), reader.height()};
    while (counted.next()) {
      const int number = counted.frameNumber();
      countColours(census, counted.picture(), reader.width(),
                   number == 1 ? whole : counted.changed());
      held.keep(counted);
      if (progress) progress("reading", number, static_cast<int>(reader.durations().size()));
    }
    rewrite.fit = canvasFit(reader, counted.frameNumber(), counted.timing());
  }
  const PlayerFit& fit = rewrite.fit;
  if (fit.problem) return rewrite;
  rewrite.exactColours = census.exact();
  const ColourList palette = paletteOf(census);
  rewrite.colours = static_cast<int>(palette.size());
  const auto write = [&](auto& pictures) {
    rewrite.gif =
        writePictures(pictures, reader.width(), reader.height(), fit, palette, options,
                      options.dither && !census.exact(), 0, progress, rewrite.imagesWritten);
  };
  if (held.whole()) {
    write(held);
    return rewrite;
  }
  reader.restart();
  CanvasPictures written(reader, options.background, minDelay);
  write(written);
  if (reader.problem()) rewrite.fit.problem = reader.problem();
  return rewrite;
}

PlayerFit assessCanvases(CanvasReader& reader, int minDelay) {
  FrameTiming timing(minDelay);
  int frames = 0;
  // Adds up the durations without building pictures or counting colours, and leaves the reader at
  // its end.
  for (CanvasFrame frame; reader.next(frame); ++frames) timing.next(frame.milliseconds);
  return canvasFit(reader, frames, timing);
}

}  // namespace tamrivo::tool
