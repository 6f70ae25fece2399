#include "launch/launch_scene.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "launch/loading_ui.h"

namespace {

using engine::SceneObject;

SceneObject* Node(const char* name, SceneObject* parent, bool active = true) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->SetActive(active);
    return o;
}

engine::Text* Label(const char* name, SceneObject* parent, const char* text) {
    auto* t = Node(name, parent)->AddComponent<engine::Text>();
    t->SetText(text);
    return t;
}

engine::Button* Button(const char* name, SceneObject* parent, const char* caption) {
    SceneObject* o = Node(name, parent);
    o->AddComponent<engine::Image>();
    Label("Text", o, caption);
    return o->AddComponent<engine::Button>();
}

}  // namespace

LoadingUI* BuildLaunchScreen(bool skipIntro) {
    SceneObject* canvas = Node("Canvas", nullptr);
    // Inactive while the references go in: the screen wakes up complete.
    SceneObject* root = Node("LoadingUI", canvas, false);
    auto* ui = root->AddComponent<LoadingUI>();
    ui->skipIntro = skipIntro;

    ui->frame = Node("frame", root);
    ui->bg2 = Node("bg2", root);
    ui->bg2->AddComponent<engine::RawImage>();
    ui->bg1 = Node("bg1", root, false);
    ui->bg1->AddComponent<engine::Image>()->SetColor(engine::Color::Black());
    ui->healthyText = Label("healthyText", root,
                            "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。"
                            "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。");
    ui->healthyText->SetAlpha(0);

    SceneObject* center = Node("uiCenter", root);
    ui->uiCenter = center;
    const char* panels[] = {"正在检查更新…", "发现新的资源，是否更新？", "更新未能完成，请重试",
                            "发现新版本，请安装新的安装包", "发现新版本，是否前往下载？"};
    for (int i = 0; i < 5; ++i) {
        SceneObject* panel = Node(("style" + std::to_string(i + 1)).c_str(), center);
        Label("Text", panel, panels[i]);
        ui->styles.emplace_back(panel);
    }
    ui->showText = Label("showText", ui->styles[1].Get(), "");
    ui->curText = Label("curText", ui->styles[1].Get(), "");
    ui->oneSureBtn = Button("oneSureBtn", center, "确定");
    SceneObject* pair = Node("btnTrans", center);
    ui->btnTrans = pair;
    ui->sureBtn = Button("sureBtn", pair, "确定");
    ui->cancelBtn = Button("cancelBtn", pair, "取消");

    SceneObject* barRoot = Node("barTrans", root);
    ui->barTrans = barRoot;
    ui->bar = Node("bar", barRoot)->AddComponent<engine::Image>();
    ui->bar->SetFillAmount(0);
    ui->proText = Label("proText", barRoot, "0%");
    ui->barText = Label("barText", barRoot, "");

    root->SetActive(true);
    return ui;
}

void RegisterLaunchScene(engine::Engine& engine, bool skipIntro) {
    engine.RegisterScene(kLaunchSceneName, [skipIntro](engine::Scene&) { BuildLaunchScreen(skipIntro); }, 0);
}
