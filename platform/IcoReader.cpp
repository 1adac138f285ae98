// SPDX-License-Identifier: MIT
#include "platform/IcoReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QImageIOPlugin>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPointer>

namespace {

bool ReadsIco(const QJsonObject& metaData) {
  return metaData.value(QLatin1String("IID")).toString() ==
             QLatin1String(QImageIOHandlerFactoryInterface_iid) &&
         metaData.value(QLatin1String("MetaData"))
             .toObject()
             .value(QLatin1String("Keys"))
             .toArray()
             .contains(QLatin1String("ico"));
}

// Looked for where Qt looks for image plugins, in its order: those built in, then each library
// path's imageformats folder.
QImageIOPlugin* FindIcoPlugin() {
  for (const QStaticPlugin& plugin : QPluginLoader::staticPlugins())
    if (ReadsIco(plugin.metaData())) return qobject_cast<QImageIOPlugin*>(plugin.instance());
  for (const QString& folder : QCoreApplication::libraryPaths()) {
    const QDir plugins(folder + QLatin1String("/imageformats"));
    for (const QString& file : plugins.entryList(QDir::Files)) {
      QPluginLoader loader(plugins.filePath(file));
      if (!ReadsIco(loader.metaData())) continue;
      if (auto* plugin = qobject_cast<QImageIOPlugin*>(loader.instance())) return plugin;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<QImageIOHandler> IcoReader(QIODevice* device, QString* error) {
  static QPointer<QImageIOPlugin> plugin;
  if (!plugin) plugin = FindIcoPlugin();
  if (!plugin) {
    *error = QStringLiteral("no image plugin reads ICO files");
    return nullptr;
  }
  // Asked without naming the format, the plugin looks at the device's contents: named, it would
  // answer for the format alone.
  if (!(plugin->capabilities(device, QByteArray()) & QImageIOPlugin::CanRead)) {
    *error = QStringLiteral("not in the ICO format");
    return nullptr;
  }
  return std::unique_ptr<QImageIOHandler>(plugin->create(device, "ico"));
}
