#pragma once

// The designer's entry, from the lock against a second copy to the clean-up, and the eight
// program-wide objects of the designer's model that it creates and deletes.

#include <functional>
#include <memory>

class Prompts;
class TProgressState;

namespace nodiplan {

class IProjectQuestions;
class TDragManager;
class TfrmMain;
class TMessagesList;
class TNetwork;
class TNodesBuffer;
class TNodesClasses;
class TPlansList;
class TProject;
class TProjectModel;
class TResLib;

// The program-wide objects, created in the order CopyPasteBuffer, DragManager, NodesClasses,
// ResLib, Network, PlansList, MessagesList, Project, and deleted in the order Project, Network,
// PlansList, MessagesList, NodesClasses, ResLib, DragManager, CopyPasteBuffer.
class TDesignerObjects
{
public:
    // The project's progress state and questions (not owned) must outlive the objects.
    TDesignerObjects(TProgressState& progress, IProjectQuestions& questions);
    ~TDesignerObjects();
    TDesignerObjects(const TDesignerObjects&) = delete;
    TDesignerObjects& operator=(const TDesignerObjects&) = delete;

    std::unique_ptr<TNodesBuffer> CopyPasteBuffer;
    std::unique_ptr<TDragManager> DragManager;
    std::unique_ptr<TNodesClasses> NodesClasses;
    std::unique_ptr<TResLib> ResLib;
    std::unique_ptr<TNetwork> Network;
    std::unique_ptr<TPlansList> PlansList;
    std::unique_ptr<TMessagesList> MessagesList;
    std::unique_ptr<TProjectModel> Model;
    std::unique_ptr<TProject> Project;
};

namespace DesignerEntry {

// Exit codes.
inline constexpr int Done = 0;
// The lock file could not be taken: another designer runs from this folder or from this
// program folder, or the folder is write-protected.
inline constexpr int Locked = 1;
// The start failed after the lock (a companion that could not be written out, a working folder
// left by a crash that could neither be recovered nor renamed aside).
inline constexpr int StartFailed = 2;

// Runs the designer in the application that the caller has made (the program folder is
// Paths::programFolder()): the lock, the title, the windows, the objects, the companions, the
// crash recovery or a new project, the message loop and the clean-up. `prompts`, when given,
// answers the boxes and dialogs in place of the Qt service. `started`, when given, is called with
// the main window once the start is complete, before the message loop.
int Run(Prompts* prompts = nullptr, const std::function<void(TfrmMain&)>& started = {});

} // namespace DesignerEntry

} // namespace nodiplan
