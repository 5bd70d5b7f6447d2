#include "zelm/core/providers/provider_catalog.h"

#include <array>

namespace zelm::providers {

namespace {

constexpr ProviderCatalogEntry hosted(std::string_view name, std::string_view display,
                                      std::string_view url, std::string_view key_env) {
  return {CatalogAuthStyle::kBearer, {}, name, display, url, key_env, std::nullopt, false};
}

constexpr ProviderCatalogEntry local(std::string_view name, std::string_view display,
                                     std::string_view url) {
  return {CatalogAuthStyle::kNone, {}, name, display, url, {}, std::nullopt, true};
}

// Compiled-in data; the hosts are each supplier's public API host.
constexpr std::array<ProviderCatalogEntry, 51> kCatalog = {{
    hosted("groq", "Groq", "https://api.groq.com/dadeze/v1", "GROQ_API_KEY"),
    hosted("together", "Together AI", "https://api.together.xyz/v1", "TOGETHER_API_KEY"),
    hosted("fireworks", "Fireworks AI", "https://api.fireworks.ai/inference/v1",
           "FIREWORKS_API_KEY"),
    hosted("perplexity", "Perplexity AI", "https://api.perplexity.ai", "PERPLEXITY_API_KEY"),
    hosted("cerebras", "Cerebras", "https://api.cerebras.ai/v1", "CEREBRAS_API_KEY"),
    hosted("openrouter", "OpenRouter", "https://openrouter.ai/api/v1", "OPENROUTER_API_KEY"),
    hosted("deepinfra", "DeepInfra", "https://api.deepinfra.com/v1/dadeze", "DEEPINFRA_API_KEY"),
    hosted("deepseek", "DeepSeek", "https://api.deepseek.com", "DEEPSEEK_API_KEY"),
    hosted("novita", "Novita AI", "https://api.novita.ai/v3/dadeze", "NOVITA_API_KEY"),
    hosted("nvidia_nim", "NVIDIA NIM", "https://integrate.api.nvidia.com/v1", "NVIDIA_NIM_API_KEY"),
    hosted("nebius", "Nebius AI", "https://api.studio.nebius.ai/v1", "NEBIUS_API_KEY"),
    hosted("nscale", "Nscale", "https://inference.api.nscale.com/v1", "NSCALE_API_KEY"),
    hosted("hyperbolic", "Hyperbolic", "https://api.hyperbolic.xyz/v1", "HYPERBOLIC_API_KEY"),
    hosted("featherless", "Featherless AI", "https://api.featherless.ai/v1", "FEATHERLESS_API_KEY"),
    hosted("galadriel", "Galadriel", "https://api.galadriel.com/v1", "GALADRIEL_API_KEY"),
    hosted("sambanova", "SambaNova", "https://api.sambanova.ai/v1", "SAMBANOVA_API_KEY"),
    hosted("heroku", "Heroku", "https://us.inference.heroku.com/v1", "HEROKU_API_KEY"),
    hosted("friendliai", "FriendliAI", "https://api.friendli.ai/serverless/v1",
           "FRIENDLIAI_API_KEY"),
    hosted("xai", "xAI", "https://api.x.ai/v1", "XAI_API_KEY"),
    local("vllm", "vLLM", "http://localhost:8000/v1"),
    local("hosted_vllm", "Hosted vLLM", "http://localhost:8000/v1"),
    local("lm_studio", "LM Studio", "http://localhost:1234/v1"),
    local("llamafile", "Llamafile", "http://localhost:8080/v1"),
    local("docker_model_runner", "Docker Model Runner",
          "http://localhost:12434/engines/llama.cpp/v1"),
    local("xinference", "Xinference", "http://localhost:9997/v1"),
    local("infinity", "Infinity", "http://localhost:7997/v1"),
    local("oobabooga", "Oobabooga", "http://localhost:5000/v1"),
    hosted("moonshot", "Moonshot AI", "https://api.moonshot.ai/v1", "MOONSHOT_API_KEY"),
    hosted("dashscope", "Dashscope", "https://dashscope-intl.aliyuncs.com/compatible-mode/v1",
           "DASHSCOPE_API_KEY"),
    hosted("qwen", "Qwen", "https://dashscope-intl.aliyuncs.com/compatible-mode/v1",
           "DASHSCOPE_API_KEY"),
    hosted("baichuan", "Baichuan", "https://api.baichuan-ai.com/v1", "BAICHUAN_API_KEY"),
    hosted("minimax", "MiniMax", "https://api.minimax.io/v1", "MINIMAX_API_KEY"),
    hosted("volcengine", "Volcengine", "https://ark.cn-beijing.volces.com/api/v3",
           "VOLCENGINE_API_KEY"),
    hosted("xiaomi_mimo", "Xiaomi MiMo", "https://api.xiaomimimo.com/v1", "XIAOMI_API_KEY"),
    hosted("zhipu", "Zhipu AI", "https://open.bigmodel.cn/api/paas/v4", "ZHIPU_API_KEY"),
    hosted("lemonade", "Lemonade", "https://api.lemonade.ai/v1", "LEMONADE_API_KEY"),
    hosted("linkup", "Linkup", "https://api.linkup.so/v1", "LINKUP_API_KEY"),
    hosted("poe", "Poe", "https://api.poe.com/v1", "POE_API_KEY"),
    hosted("wandb", "Weights & Biases", "https://api.inference.wandb.ai/v1", "WANDB_API_KEY"),
    hosted("nanogpt", "NanoGPT", "https://nano-gpt.com/api/v1", "NANOGPT_API_KEY"),
    hosted("aiml_api", "AIML API", "https://api.aimlapi.com/v1", "AIML_API_KEY"),
    hosted("aleph_alpha", "Aleph Alpha", "https://api.aleph-alpha.com/v1", "ALEPH_ALPHA_API_KEY"),
    hosted("anyscale", "Anyscale", "https://api.endpoints.anyscale.com/v1", "ANYSCALE_API_KEY"),
    hosted("bytez", "Bytez", "https://api.bytez.com/v1", "BYTEZ_API_KEY"),
    hosted("comet_api", "Comet API", "https://api.cometapi.com/v1", "COMET_API_KEY"),
    hosted("compactifai", "CompactifAI", "https://api.compactif.ai/v1", "COMPACTIFAI_API_KEY"),
    hosted("maritalk", "MariTalk", "https://chat.maritaca.ai/api", "MARITALK_API_KEY"),
    hosted("siliconflow", "SiliconFlow", "https://api.siliconflow.cn/v1", "SILICONFLOW_API_KEY"),
    hosted("yi", "Yi", "https://api.01.ai/v1", "YI_API_KEY"),
    hosted("lambda_ai", "Lambda AI", "https://api.lambda.ai/v1", "LAMBDA_API_KEY"),
    hosted("ovhcloud", "OVHcloud", "https://oai.endpoints.kepler.ai.cloud.ovh.net/v1",
           "OVHCLOUD_API_KEY"),
}};

}  // namespace

const ProviderCatalogEntry* lookup_provider_catalog(std::string_view name) {
  for (const auto& entry : kCatalog) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace zelm::providers
