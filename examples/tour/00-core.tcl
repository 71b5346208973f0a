chapter "The core package"

show {package present Morvane}
show {namespace exists ::morvane}
