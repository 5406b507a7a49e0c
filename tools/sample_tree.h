#pragma once

#include <string>

// Makes the sample data tree beside a run folder: <parent>/fs (with its
// test/ folder, the standard and post-effect shader sources in shader/ and
// the stage placement files in MxTestData/), <parent>/run/buffer.ini with
// the shader pair it names, and <parent>/nvram. Existing folders are kept. Returns false
// with a message on standard error when a folder cannot be made.
bool ToolMakeSampleTree(const std::string& parent);

// Writes the sample OS tree under <parent>/sysroot (the sample board.def's
// system root): the kernel and hardware files the operator pages read and
// the boot loader's chunk file "/tmp/dizereve/dizereve" with its "GBID"
// chunk, the test program's font, glyph metrics and logo in /usr/lib/boot;
// the test program's gun cursor <parent>/fs/texture/cursor.tga; and the
// sample install volume <parent>/nvram/install.img.
bool ToolMakeSampleSystemTree(const std::string& parent);
