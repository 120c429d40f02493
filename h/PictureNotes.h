// What the programs say on standard error about a picture they use as the library gave it, but
// not whole: only the first frame of an animation or the first page of a document, colours
// without their transparency, float values clipped to [0, 1].
//
// Callers run this with the floating-point traps off (FpTraps.h: ScopedFpTraps with no traps).
// Header-only; link Magick++.
#ifndef PICTURENOTES_H
#define PICTURENOTES_H

#include <Magick++.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace picture_notes {

// Formats whose files may hold several frames or pages, of which Magick++ keeps the first.
inline bool MayHoldFrames(const std::string& Magick) {
  for (const char* Format : {"GIF", "TIFF", "PTIF", "MIFF", "MNG", "ICO", "WEBP"})
    if (Magick == Format) return true;
  return false;
}

// The number of frames of the file Name from their headers alone; 0 when the library cannot tell.
inline std::size_t FrameCount(const std::string& Name) {
  using namespace MagickCore;
  const std::unique_ptr<ImageInfo, ImageInfo* (*)(ImageInfo*)> Info(AcquireImageInfo(),
                                                                    &DestroyImageInfo);
  const std::unique_ptr<ExceptionInfo, ExceptionInfo* (*)(ExceptionInfo*)> Exception(
      AcquireExceptionInfo(), &DestroyExceptionInfo);
  if (!Info || !Exception || Name.size() >= MaxTextExtent) return 0;
  std::strcpy(Info->filename, Name.c_str());
  const std::unique_ptr<Image, Image* (*)(Image*)> Frames(PingImage(Info.get(), Exception.get()),
                                                          &DestroyImageList);
  return Frames ? GetImageListLength(Frames.get()) : 0;
}

inline std::string Warning(const std::string& Name, const std::string& Text) {
  return "Warning on the picture \"" + Name + "\": " + Text;
}

}  // namespace picture_notes

// The lines to print for the picture read from the file Name; Clipped is the number of its float
// samples the library clipped to [0, 1]. Opens the file again to count frames (GIF, TIFF and the
// like only).
inline std::vector<std::string> PictureNotes(const std::string& Name, const Magick::Image& Picture,
                                             long long Clipped) {
  using picture_notes::Warning;
  std::vector<std::string> Notes;
  if (picture_notes::MayHoldFrames(Picture.magick())) {
    const std::size_t Frames = picture_notes::FrameCount(Name);
    if (Frames > 1)
      Notes.push_back(Warning(Name, "it holds " + std::to_string(Frames) +
                                        " frames or pages; frame 1 of " + std::to_string(Frames) +
                                        " is used and the others are ignored."));
  }
  if (Picture.matte() && !Picture.isOpaque())
    Notes.push_back(Warning(Name,
                            "its transparency (alpha channel) is ignored: the colours are "
                            "taken as they are."));
  if (Clipped > 0)
    Notes.push_back(Warning(Name, std::to_string(Clipped) + (Clipped == 1 ? " value" : " values") +
                                      " outside [0, 1] " + (Clipped == 1 ? "was" : "were") +
                                      " clipped to that range."));
  return Notes;
}

#endif  // PICTURENOTES_H
