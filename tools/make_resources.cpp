// Draws Lustra's built-in artwork and writes it into resources/:
//   mark.path, open.path, save.path, feedback.path, about.path   vector paths (juce::Path binary format)
//   icons/lustra_<size>.png                                      the application icon
//   sample_portrait.jpg                                          the start-up picture
// Usage: lustra-make-resources <resources folder> <astronaut.png> [preview folder]
// The sample portrait is a head-and-shoulders crop, not scaled, of a public-domain NASA photograph.

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlib/image_processing/frontal_face_detector.h>

#include <iostream>

namespace
{
// A hole running against the badge's direction, so the non-zero winding rule cuts it out.
void addHole (juce::Path& path, float x, float y, float w, float h)
{
    // The corners run down the left edge first, then along the bottom and up the right side; the
    // sub-path is closed so it is filled as a region when the badge is filled.
    path.startNewSubPath (x, y);
    path.lineTo (x, y + h);
    path.lineTo (x + w, y + h);
    path.lineTo (x + w, y);
    path.closeSubPath();
}

// Joins the given points in order and closes them; the caller lists them in the hole's winding
// order, and the list must hold at least one point because the first is taken unconditionally.
void addHolePolygon (juce::Path& path, std::initializer_list<juce::Point<float>> points)
{
    auto it = points.begin();
    path.startNewSubPath (*it++);
    for (; it != points.end(); ++it)
        path.lineTo (*it);
    path.closeSubPath();
}

// Eight points 45 degrees apart, starting straight up from the centre, alternate between the tip
// radius and the waist radius, giving a four-pointed star; for i = 2 the angle is pi/2 and the
// point is (centre.x + radius, centre.y).
juce::Path createSparkle (juce::Point<float> centre, float radius, float waist)
{
    juce::Path star;
    for (int i = 0; i < 8; ++i)
    {
        const auto angle = juce::MathConstants<float>::pi * (float) i / 4.0f;
        const auto r = (i % 2 == 0) ? radius : waist;
        const juce::Point<float> p (centre.x + r * std::sin (angle), centre.y - r * std::cos (angle));
        if (i == 0)
            star.startNewSubPath (p);
        else
            star.lineTo (p);
    }
    star.closeSubPath();
    return star;
}

// A badge with "LUSTRA" cut out of it in block letters, and a sparkle above them; 320 x 160 units.
juce::Path createMark()
{
    juce::Path mark;
    mark.addRoundedRectangle (0.0f, 0.0f, 320.0f, 160.0f, 30.0f);

    using Rect = juce::Rectangle<float>;
    // Each letter is a set of rectangles in its own 36 x 60 cell, with offsets from the cell's
    // top-left corner; the R's slanted leg is not a rectangle and is added separately below.
    const std::vector<std::vector<Rect>> letters {
        { { 0, 0, 10, 60 }, { 10, 50, 26, 10 } },                                           // L
        { { 0, 0, 10, 60 }, { 26, 0, 10, 60 }, { 10, 50, 16, 10 } },                        // U
        { { 0, 0, 36, 10 }, { 0, 10, 10, 15 }, { 0, 25, 36, 10 }, { 26, 35, 10, 15 }, { 0, 50, 36, 10 } }, // S
        { { 0, 0, 36, 10 }, { 13, 10, 10, 50 } },                                           // T
        { { 0, 0, 10, 60 }, { 10, 0, 26, 10 }, { 26, 10, 10, 15 }, { 10, 25, 26, 10 } },    // R (leg below)
        { { 0, 0, 36, 10 }, { 0, 10, 10, 50 }, { 26, 10, 10, 50 }, { 10, 30, 16, 10 } },    // A
    };

    // Letter i starts at 27 + 46i, so the six cells span x 27 to 293 and leave 27 units on either
    // side of the 320-wide badge; they run from y 58 to 118, below the sparkle, which spans y 14
    // to 46.
    const float left = 27.0f, top = 58.0f, advance = 46.0f;
    for (size_t i = 0; i < letters.size(); ++i)
    {
        const auto x0 = left + advance * (float) i;
        for (const auto& r : letters[i])
            addHole (mark, x0 + r.getX(), top + r.getY(), r.getWidth(), r.getHeight());

        // A four-sided slant from under the R's bowl (35 units down) to the baseline, listed in
        // the same turning order as the rectangle holes.
        if (i == 4) // the R's leg
            addHolePolygon (mark, { { x0 + 14, top + 35 }, { x0 + 24, top + 60 }, { x0 + 36, top + 60 }, { x0 + 26, top + 35 } });
    }

    // The sparkle is wound against the badge too: reverse it.
    auto sparkle = createSparkle ({ 160.0f, 30.0f }, 16.0f, 4.0f);
    // The star's points are read back and rejoined in reverse: with the eight points p0..p7 the
    // new path goes p0, p7, p6 ... p1 and then closes, so it covers the same shape with the
    // opposite winding; closeSubPath elements are skipped and carry no point.
    juce::Path reversed;
    {
        std::vector<juce::Point<float>> pts;
        juce::Path::Iterator it (sparkle);
        while (it.next())
            if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
                pts.emplace_back (it.x1, it.y1);
        reversed.startNewSubPath (pts.front());
        for (auto p = pts.rbegin(); p != pts.rend() - 1; ++p)
            reversed.lineTo (*p);
        reversed.closeSubPath();
    }
    mark.addPath (reversed);
    // With non-zero winding a point inside both the badge and a reversed sub-path sums to zero and
    // is left unfilled, which is what cuts the letters and the sparkle out.
    mark.setUsingNonZeroWinding (true);
    return mark;
}

// Turns a line drawing into a filled outline of the given thickness, so every icon can be stored
// as a path and filled like the badge.
juce::Path stroked (const juce::Path& source, float thickness,
                    juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved,
                    juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded)
{
    juce::Path out;
    juce::PathStrokeType (thickness, joint, cap).createStrokedPath (out, source);
    return out;
}

// Two open strokes that leave a gap from (42, 26) to (26, 40) at the lower right, where the open
// and save icons draw their magnifier or circle.
juce::Path folderOutline()
{
    juce::Path folder;
    folder.startNewSubPath (4, 10);
    folder.lineTo (17, 10);
    folder.lineTo (21, 15);
    folder.lineTo (42, 15);
    folder.lineTo (42, 26);
    folder.startNewSubPath (26, 40);
    folder.lineTo (4, 40);
    folder.lineTo (4, 10);
    return folder;
}

juce::Path createOpenIcon()
{
    // The magnifier's glass spans 28 to 41 on both axes, inside the folder's gap, and its thicker
    // handle runs down-right from the glass.
    auto icon = stroked (folderOutline(), 3.5f);
    juce::Path glass;
    glass.addEllipse (28.0f, 26.0f, 13.0f, 13.0f);
    icon.addPath (stroked (glass, 3.5f));
    juce::Path handle;
    handle.startNewSubPath (39.5f, 37.5f);
    handle.lineTo (46.0f, 44.0f);
    icon.addPath (stroked (handle, 5.0f));
    // Keep the bounds square: the icon is drawn centred in a square box.
    icon.addRectangle (0.0f, 0.0f, 0.01f, 0.01f);
    // This marker fixes the far corner of the bounds at 47.8 units, paired with the one at the
    // origin.
    icon.addRectangle (47.79f, 47.79f, 0.01f, 0.01f);
    return icon;
}

juce::Path createSaveIcon()
{
    auto icon = stroked (folderOutline(), 3.5f);
    juce::Path circle;
    circle.addEllipse (25.0f, 25.0f, 21.0f, 21.0f);
    icon.addPath (stroked (circle, 3.0f));
    juce::Path arrow;
    arrow.startNewSubPath (35.5f, 29.0f);
    arrow.lineTo (35.5f, 41.0f);
    arrow.startNewSubPath (30.5f, 36.0f);
    arrow.lineTo (35.5f, 41.0f);
    arrow.lineTo (40.5f, 36.0f);
    icon.addPath (stroked (arrow, 3.0f));
    icon.addRectangle (0.0f, 0.0f, 0.01f, 0.01f);
    // The markers span 0 to 48; the circle's outer edge reaches 46 plus half its 3-unit stroke,
    // 47.5, so it stays within that square.
    icon.addRectangle (47.99f, 47.99f, 0.01f, 0.01f);
    return icon;
}

juce::Path createFeedbackIcon()
{
    juce::Path lines;
    // The letter, standing out of the envelope.
    lines.startNewSubPath (12, 24);
    lines.lineTo (12, 5);
    lines.lineTo (36, 5);
    lines.lineTo (36, 24);
    lines.startNewSubPath (17, 12);
    lines.lineTo (31, 12);
    lines.startNewSubPath (17, 18);
    lines.lineTo (31, 18);
    // The envelope: body, open flap and the fold lines.
    lines.startNewSubPath (4, 22);
    lines.lineTo (4, 44);
    lines.lineTo (44, 44);
    lines.lineTo (44, 22);
    lines.lineTo (24, 8);
    lines.lineTo (4, 22);
    lines.lineTo (24, 34);
    lines.lineTo (44, 22);
    // All the letter and envelope strokes are stroked together at 3 units; the envelope's 4..44
    // edges grow to 2.5..45.5, within the 48-unit markers.
    auto icon = stroked (lines, 3.0f);
    icon.addRectangle (0.0f, 0.0f, 0.01f, 0.01f);
    icon.addRectangle (47.99f, 47.99f, 0.01f, 0.01f);
    return icon;
}

juce::Path createAboutIcon()
{
    // Unlike the other icons this one is a filled outline, not stroked, and has no corner markers,
    // so its bounds are its own 20 x 18 units; the door is a notch in the outline running up to y
    // 12, not a hole.
    juce::Path house;
    house.startNewSubPath (10, 0);
    house.lineTo (20, 9);
    house.lineTo (17, 9);
    house.lineTo (17, 18);
    house.lineTo (12, 18);
    house.lineTo (12, 12);
    house.lineTo (8, 12);
    house.lineTo (8, 18);
    house.lineTo (3, 18);
    house.lineTo (3, 9);
    house.lineTo (0, 9);
    house.closeSubPath();
    return house;
}

// Every measure is a fraction of size, so all sizes share one layout; for size 16 the face is
// inset 0.64 pixels, and the smile's stroke of 0.06 x 16 = 0.96 is raised to the 1.2 minimum.
juce::Image createAppIcon (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const auto s = (float) size;
    const auto face = juce::Rectangle<float> (0, 0, s, s).reduced (s * 0.04f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffc46b), face.getX(), face.getY(),
                                             juce::Colour (0xffe8573f), face.getRight(), face.getBottom(), false));
    g.fillEllipse (face);

    g.setColour (juce::Colour (0xfffff6e0));
    g.fillPath (createSparkle ({ s * 0.34f, s * 0.40f }, s * 0.13f, s * 0.035f));
    g.fillPath (createSparkle ({ s * 0.66f, s * 0.40f }, s * 0.13f, s * 0.035f));

    juce::Path smile;
    // JUCE measures arc angles clockwise from twelve o'clock, so 0.62 pi to 1.38 pi passes through
    // pi at the bottom: the lower part of an ellipse 0.44 size wide and 0.36 size high, centred a
    // little below the middle.
    smile.addCentredArc (s * 0.5f, s * 0.56f, s * 0.22f, s * 0.18f, 0.0f,
                         juce::MathConstants<float>::pi * 0.62f, juce::MathConstants<float>::pi * 1.38f, true);
    g.strokePath (smile, juce::PathStrokeType (juce::jmax (1.2f, s * 0.06f), juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));
    return image;
}

bool writePath (const juce::File& file, const juce::Path& path)
{
    // Removing the file first matters because a FileOutputStream on an existing file writes at its
    // end, which would append to the old contents.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    path.writePathToStream (out);
    return out.getStatus().wasOk();
}

bool writeImage (const juce::File& file, const juce::Image& image, juce::ImageFileFormat& format)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && format.writeImageToStream (image, out);
}

std::vector<dlib::rectangle> findFaces (const juce::Image& image)
{
    // dlib's array takes rows then columns, hence height before width and pixels[y][x]; the alpha
    // channel is dropped.
    dlib::array2d<dlib::rgb_pixel> pixels (image.getHeight(), image.getWidth());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            pixels[y][x] = dlib::rgb_pixel (c.getRed(), c.getGreen(), c.getBlue());
        }
    auto detector = dlib::get_frontal_face_detector();
    return detector (pixels);
}

void previewPath (const juce::File& file, const juce::Path& path, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (0xffbfad8c));
    // The path is scaled to fit, keeping its proportions, within the image less a 4-pixel margin;
    // the 330 x 170 preview leaves the 320 x 160 mark close to its own size.
    g.fillPath (path, path.getTransformToScaleToFit (image.getBounds().toFloat().reduced (4.0f), true));
    juce::PNGImageFormat png;
    writeImage (file, image, png);
}
} // namespace

int main (int argc, char** argv)
{
    // Wrong usage exits with 2; every later failure exits with 1.
    if (argc < 3)
    {
        std::cerr << "usage: lustra-make-resources <resources folder> <astronaut.png> [preview folder]\n";
        return 2;
    }

    // Relative arguments are resolved against the working directory; getChildFile leaves absolute
    // paths as they are.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File astronaut (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    // Creating the icons subfolder, and with it the resources folder, lets the PNG writes below
    // open their files.
    folder.getChildFile ("icons").createDirectory();

    const std::vector<std::pair<const char*, juce::Path>> paths {
        { "mark.path", createMark() },         { "open.path", createOpenIcon() },
        { "save.path", createSaveIcon() },     { "feedback.path", createFeedbackIcon() },
        { "about.path", createAboutIcon() },
    };

    bool ok = true;
    for (const auto& [name, path] : paths)
    {
        // The write comes before "&& ok" so every file is still written after an earlier one has
        // failed.
        ok = writePath (folder.getChildFile (name), path) && ok;
        std::cout << name << ": bounds " << path.getBounds().toString() << ", "
                  << folder.getChildFile (name).getSize() << " bytes\n";
    }

    juce::PNGImageFormat png;
    for (int size : { 16, 32, 48, 64, 128, 256 })
        ok = writeImage (folder.getChildFile ("icons/lustra_" + juce::String (size) + ".png"), createAppIcon (size), png) && ok;

    // An unreadable photograph ends the run here, after the paths and icons have already been
    // written.
    const auto photo = juce::ImageFileFormat::loadFrom (astronaut);
    if (! photo.isValid())
    {
        std::cerr << "cannot read " << astronaut.getFullPathName() << "\n";
        return 1;
    }

    const auto faces = findFaces (photo);
    if (faces.empty())
    {
        std::cerr << "no face found in " << astronaut.getFullPathName() << "\n";
        return 1;
    }

    // Head and shoulders around the face, at the photograph's own scale.
    const auto& f = faces.front();
    const auto faceHeight = (int) f.height();
    const auto centreX = (int) (f.left() + f.right()) / 2;
    // The crop is 3.5 face heights wide (at most the photo's width) and 4/3 as high, starting one
    // face height above the face's top. For a 200-pixel face at left 400, right 600, top 300 in a
    // 2000 x 2400 photo: width 700, x 500 - 350 = 150, y 100, height 933.
    const auto cropWidth = juce::jmin (photo.getWidth(), faceHeight * 7 / 2);
    const auto cropX = juce::jlimit (0, photo.getWidth() - cropWidth, centreX - cropWidth / 2);
    const auto cropY = juce::jmax (0, (int) f.top() - faceHeight);
    const auto cropHeight = juce::jmin (photo.getHeight() - cropY, cropWidth * 4 / 3);
    // createCopy gives the portrait pixels of its own rather than a view into the photograph's
    // pixels.
    const auto portrait = photo.getClippedImage ({ cropX, cropY, cropWidth, cropHeight }).createCopy();

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.92f);
    const auto sampleFile = folder.getChildFile ("sample_portrait.jpg");
    ok = writeImage (sampleFile, portrait, jpeg) && ok;

    // The written JPEG is read back and searched again; the run counts as successful only if
    // exactly one face is found in it, so cropping and compression must keep the face detectable.
    const auto written = juce::ImageFileFormat::loadFrom (sampleFile);
    const auto sampleFaces = findFaces (written);
    std::cout << "face in the photograph: " << f << " (" << faceHeight << " px high)\n"
              << "sample portrait: " << portrait.getWidth() << " x " << portrait.getHeight() << ", "
              << sampleFile.getSize() << " bytes, faces found: " << sampleFaces.size() << "\n";
    ok = ok && sampleFaces.size() == 1;

    if (argc > 3)
    {
        const juce::File preview (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));
        preview.createDirectory();
        for (const auto& [name, path] : paths)
            previewPath (preview.getChildFile (juce::String (name) + ".png"), path, 330, 170);
    }

    return ok ? 0 : 1;
}
