#pragma once
// ImageLoad: a table of sprites by name, built by Init from SpriteList (the first of two
// sprites named alike wins; the second is reported). The one registered as Instance answers
// NewSprite for everybody.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Sprite;
}

namespace UIUtil {

class ImageLoad : public engine::Component {
public:
    std::vector<std::shared_ptr<engine::Sprite>> SpriteList;
    std::map<std::string, std::shared_ptr<const engine::Sprite>> SpriteDic;

    static ImageLoad* GetInstance();
    static void SetInstance(ImageLoad* instance);

    void OnDestroy() override;
    void Init();
    std::shared_ptr<const engine::Sprite> NewSprite(const std::string& spriteName);
    std::shared_ptr<const engine::Sprite> GetSprite(const std::string& spriteName) const;
};

}  // namespace UIUtil
