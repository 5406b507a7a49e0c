/*
 * Places covers and window floors by computing them from the layout constants and the mid-stage
 * event's window table.
 */
#include "tools/sample_stage_layout.h"

#include "game/flow/mid_event.h"

std::vector<ToolStoryStartCover> ToolSampleSceneCoverRows() {
    std::vector<ToolStoryStartCover> rows;
    for (uint32_t id = 1; id <= TOOL_SAMPLE_SCENE_COVERS; ++id) {
        const float x = kToolSampleSceneCoverX[id - 1];
        rows.push_back({1, id, x, kToolSampleSceneCoverZ[0], -kToolSampleSceneStandOffset});
        rows.push_back({2, id, x, kToolSampleSceneCoverZ[1], kToolSampleSceneStandOffset});
        // For id 2 this gives x -10, midway between slot 2's covers at -20 and 0.
        rows.push_back({3, id, x + kToolSampleThirdSlotShift, kToolSampleSceneCoverZ[1], kToolSampleSceneStandOffset});
    }
    return rows;
}

float ToolShipWindowSill(int32_t row) {
    // Five windows to a row: row 2 reads window 10, whose first pivot sets the height for the
    // whole row.
    const SMidEventWindowRow* w = MidEventWindowRow(row * 5);
    return w ? w->firstPivot.y + kToolShipWindowBottom : 0.0f;
}

// Bottom -4 and rise 4 cancel, so the floor lies at the first pivot's height.
float ToolShipWindowFloor(int32_t row) { return ToolShipWindowSill(row) + kToolShipWindowFloorRise; }

float ToolShipWindowFloorFront() { return MidEventWindowRow(0)->centre.z + kToolShipWindowFloorLip; }
