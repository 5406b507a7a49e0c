#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/xgld_model_data.h"

// An NL file written by tools/xgld_model_writer.h, copied into the low
// region and opened the way a handle opens its private copy, for tests of
// the back end's model and motion code. The copy is freed with the object.
class XggldLoadedFile {
public:
    XggldLoadedFile() = default;
    explicit XggldLoadedFile(const std::vector<uint8_t>& file) { Load(file); }
    ~XggldLoadedFile();
    XggldLoadedFile(const XggldLoadedFile&) = delete;
    XggldLoadedFile& operator=(const XggldLoadedFile&) = delete;

    // Copies and opens the file; finds its model ("NLOB") or motion
    // ("NLMO"). False when the file does not open.
    bool Load(const std::vector<uint8_t>& file);

    XggldModel* Model() const { return m_Model; }
    XggldMotionData* Motion() const { return m_Motion; }
    // Bytes from the model or motion payload to the end of its chunk.
    size_t ModelSize() const;
    size_t MotionSize() const;
    uint8_t* Data() const { return m_Data; }

private:
    uint32_t NlWord(size_t offset) const;

    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    XggldModel* m_Model = nullptr;
    XggldMotionData* m_Motion = nullptr;
};
