// The JPEG/Photo mode: the picture re-saved as a grey PCX file (step 1), an
// external converter turning it into a JPEG file (step 2), and the JPEG data
// wrapped into videotex codes, sent live and saved (step 3). J runs all three
// steps, JJ steps 2 and 3, JV step 3 only; a failed step stops the chain.
// The files the steps make (the picture of J, the JPEG of J and JJ) live in
// the run's private directory; JJ reads the program's picture file of the
// current directory (the PCX action's product) and JV its JPEG file there.
#pragma once

#include <string_view>

#include "external/pcx_resave.h"
#include "link/minitel_link.h"
#include "picture/sampling.h"
#include "platform/run_directory.h"
#include "settings/settings.h"

namespace miralux {

// The step variants of the photo sub-mode.
inline constexpr uint8_t kPhotoAllSteps = 0;    // J
inline constexpr uint8_t kPhotoConvertWrap = 1; // JJ
inline constexpr uint8_t kPhotoWrapOnly = 2;    // JV

// Keeps the window's rows on the screen: a start row of 0 becomes 1, a
// height of 25 or more becomes 24, and a window reaching row 25 or below
// moves up to end at row 24.
void ClampPhotoWindow(Settings& settings);

// Step 3: copies the JPEG file at the Linux path `jpeg_path` (named
// `base_name` + ".JPG" on the console) into videotex codes, sends them live
// (the link is open for this step only) and saves them as OutputBase + EX
// unless T is on. False, with nothing saved, when the JPEG file cannot be
// opened or read to its end, or the output file cannot be written.
bool WrapPhoto(Settings& settings, MinitelLink& link, std::string_view base_name, const std::string& jpeg_path);

// The photo driver: clamps the window and runs the steps of the sub-mode,
// the files it makes in `working`. True when every step it ran succeeded.
bool ConvertPhoto(Settings& settings, Sampling& sampling, const RowSource& rows, MinitelLink& link,
                  std::string_view base_name, platform::RunDirectory& working);

}  // namespace miralux
