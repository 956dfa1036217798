// The settings file as start-up reads it: any bytes in the file, any text in the environment
// variables that override it.
#include "fuzz_support.h"

#include "config/app_config_io.h"
#include "naming/name_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Before the first 0x1F: the file; after it: the text every overriding variable is set to
    // (no 0x1F at all: the variables are unset).
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype split = input.indexOf('\x1f');
    const QByteArray file_bytes = split < 0 ? input : input.left(split);
    const std::optional<QString> env_text
        = split < 0 ? std::nullopt : std::optional<QString>(QString::fromUtf8(input.mid(split + 1)));
    const auto env = [&env_text](const char *) { return env_text; };

    const ConfigMap config = load_app_config_from(fuzz::scratch_file(QStringLiteral("settings.json"), file_bytes));
    if (!config.is_object())
        fuzz::fail("the settings reader gave something other than an object");
    const StartupSettings settings = read_startup_settings(config, {}, env);
    if (settings.daily_index_digits < 1)
        fuzz::fail("index width below 1");
    if (!all_name_templates().contains(settings.naming_template))
        fuzz::fail("name template outside the allowed set");
    if (settings.file_list_page_size < 20 || settings.file_list_page_size > 20000
        || settings.file_list_render_chunk_size < 10 || settings.file_list_render_chunk_size > 5000)
        fuzz::fail("file list sizes outside their bounds");

    // What the window writes back must read back the same.
    const std::string text = config_to_text(config);
    const ConfigMap again = load_app_config_from(
        fuzz::scratch_file(QStringLiteral("settings-again.json"), QByteArray::fromStdString(text)));
    if (again != config)
        fuzz::fail("settings changed on a rewrite");
    return 0;
}
