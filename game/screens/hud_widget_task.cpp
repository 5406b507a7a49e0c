/*
 * Binds the screen frame functions to the lifetime of one task, so the load in the constructor is
 * paired with the release in the destructor.
 */
#include "game/screens/hud_widget_task.h"

#include "game/screens/screen_frame.h"

THudWidgetTask::THudWidgetTask(ApTask* parent) : CGameTask(parent) { ScreenFrameLoad(); }

THudWidgetTask::~THudWidgetTask() { ScreenFrameRelease(); }

THudWidgetTask* THudWidgetTask::Create(ApTask* parent) { return GameTaskCreate<THudWidgetTask>(parent); }

void THudWidgetTask::Main() { ScreenFrameUpdate(); }

void THudWidgetTask::Draw() { ScreenFrameDraw(); }

void THudWidgetTask::DrawAfter() { ScreenFrameNop(); }
